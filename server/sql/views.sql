-- Views of the embedded server, run on every connection once all databases are attached.
-- Each view is a temporary view named <database>__<view>, reading tables as <database>.<table>.

-- Station exam catalogues: one view per department, read from the billing price list.
-- Status 'A' = active; Common 'Y' = listed on the clinical window's pick lists.
CREATE TEMP VIEW IF NOT EXISTS station__LaboratoryExams AS
SELECT e.ItemID AS Code, e.Description AS Description, e.Status AS Status, e.Common AS Common,
       ifnull(l.LabSectionID, '') AS sectioncode
FROM tbBillExamListing e
LEFT JOIN tbcoLabExam l ON l.LabExamID = e.ItemID
WHERE e.RevenueID = 'LB'
ORDER BY e.Description;

-- The departments reached through the other-departments list (code, then name).
CREATE TEMP VIEW IF NOT EXISTS station__OtherExams AS
SELECT r.RevenueID AS RevenueID, r.ItemName AS ItemName
FROM tbCoRevenueCode r
WHERE r.OPDActive = 'Y' AND r.DRCR = 'D' AND ifnull(r.RecordStatus, 'A') = 'A'
  AND r.RevenueID NOT IN ('LB', 'XR', 'US', 'PH', 'CS', 'MD')
ORDER BY r.RevenueID;

CREATE TEMP VIEW IF NOT EXISTS station__XrayExams AS
SELECT e.ItemID AS Code, e.Description AS Description, e.Status AS Status, e.Common AS Common
FROM tbBillExamListing e
WHERE e.RevenueID = 'XR'
ORDER BY e.Description;

CREATE TEMP VIEW IF NOT EXISTS station__UltraExams AS
SELECT e.ItemID AS Code, e.Description AS Description, e.Status AS Status, e.Common AS Common
FROM tbBillExamListing e
WHERE e.RevenueID = 'US'
ORDER BY e.Description;

CREATE TEMP VIEW IF NOT EXISTS station__PTExams AS
SELECT e.ItemID AS Code, e.Description AS Description, e.Status AS Status
FROM tbBillExamListing e
WHERE e.RevenueID = 'PT'
ORDER BY e.Description;

CREATE TEMP VIEW IF NOT EXISTS station__WCExams AS
SELECT e.ItemID AS Code, e.Description AS Description, e.Status AS Status
FROM tbBillExamListing e
WHERE e.RevenueID = 'WC'
ORDER BY e.Description;

CREATE TEMP VIEW IF NOT EXISTS station__CTExams AS
SELECT e.ItemID AS Code, e.Description AS Description, e.Status AS Status
FROM tbBillExamListing e
WHERE e.RevenueID = 'CT'
ORDER BY e.Description;

CREATE TEMP VIEW IF NOT EXISTS station__RTSExams AS
SELECT e.ItemID AS Code, e.Description AS Description, e.Status AS Status
FROM tbBillExamListing e
WHERE e.RevenueID = 'PA'
ORDER BY e.Description;

CREATE TEMP VIEW IF NOT EXISTS station__AudioExams AS
SELECT e.ItemID AS Code, e.Description AS Description, e.Status AS Status
FROM tbBillExamListing e
WHERE e.RevenueID = 'AU'
ORDER BY e.Description;

CREATE TEMP VIEW IF NOT EXISTS station__HSExams AS
SELECT e.ItemID AS Code, e.Description AS Description, e.Status AS Status
FROM tbBillExamListing e
WHERE e.RevenueID = 'HS'
ORDER BY e.Description;

CREATE TEMP VIEW IF NOT EXISTS station__NeuroExams AS
SELECT e.ItemID AS Code, e.Description AS Description, e.Status AS Status
FROM tbBillExamListing e
WHERE e.RevenueID = 'NE'
ORDER BY e.Description;

CREATE TEMP VIEW IF NOT EXISTS station__NuclearExams AS
SELECT e.ItemID AS Code, e.Description AS Description, e.Status AS Status
FROM tbBillExamListing e
WHERE e.RevenueID = 'NU'
ORDER BY e.Description;

CREATE TEMP VIEW IF NOT EXISTS station__LRExam AS
SELECT e.ItemID AS Code, e.Description AS Description, e.Status AS Status
FROM tbBillExamListing e
WHERE e.RevenueID = 'LR'
ORDER BY e.Description
