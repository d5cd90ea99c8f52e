-- Station: the nurse station's requests, vital signs, notes and profiles.
-- Run once when the database file is created, with the file opened as main.

-- Nurse shifts (Status '1' = in use), listed in rowid order.
CREATE TABLE tbNurseShifts (
    ShiftID INTEGER PRIMARY KEY AUTOINCREMENT,
    Shift VARCHAR(30) COLLATE TSQL,
    TimeStart VARCHAR(8) COLLATE TSQL,
    TimeEnd VARCHAR(8) COLLATE TSQL,
    Status VARCHAR(1) COLLATE TSQL DEFAULT '1'
);

-- Discharge orders sent for a visit: any row means the notice was sent.
CREATE TABLE tbNurseDischargeNotice (
    NoticeID INTEGER PRIMARY KEY AUTOINCREMENT,
    IDnum VARCHAR(15) COLLATE TSQL NOT NULL,
    HospNum VARCHAR(15) COLLATE TSQL,
    TransDate DATETIME,
    UserID VARCHAR(20) COLLATE TSQL,
    Remarks VARCHAR(500) COLLATE TSQL
);
CREATE INDEX ixNurseDischargeNotice_IDnum ON tbNurseDischargeNotice (IDnum);

-- The nurse log book: one row per requested exam, medicine or supply.
-- RecordStatus ' ' (or '') = pending; the department sets it when it processes the request.
CREATE TABLE tbNurseLogBook (
    LogID INTEGER PRIMARY KEY AUTOINCREMENT,
    Hospnum VARCHAR(15) COLLATE TSQL,
    idnum VARCHAR(15) COLLATE TSQL NOT NULL,
    PatientType VARCHAR(1) COLLATE TSQL,
    ItemID VARCHAR(10) COLLATE TSQL NOT NULL,
    RevenueID VARCHAR(3) COLLATE TSQL,
    SectionID VARCHAR(5) COLLATE TSQL,
    Description VARCHAR(150) COLLATE TSQL,
    Amount MONEY,
    Quantity DECIMAL(12,2),
    Dosage VARCHAR(100) COLLATE TSQL,
    Requestdate DATETIME,
    DoctorID VARCHAR(10) COLLATE TSQL,
    DoctorName VARCHAR(150) COLLATE TSQL,
    UserID VARCHAR(20) COLLATE TSQL,
    Remarks VARCHAR(500) COLLATE TSQL,
    StationID VARCHAR(10) COLLATE TSQL,
    Stat VARCHAR(1) COLLATE TSQL,
    SpecimenID VARCHAR(10) COLLATE TSQL,
    TransplantID VARCHAR(1) COLLATE TSQL,
    DialysisID VARCHAR(1) COLLATE TSQL,
    AMPickup VARCHAR(1) COLLATE TSQL,
    ProcedureReason VARCHAR(500) COLLATE TSQL,
    IsGeneric VARCHAR(1) COLLATE TSQL,
    TransNum INTEGER,
    RequestNum VARCHAR(20) COLLATE TSQL,
    ReferenceNum VARCHAR(20) COLLATE TSQL,
    RecordStatus VARCHAR(1) COLLATE TSQL DEFAULT ' ',
    ProcessDate DATETIME,
    ProcessBy VARCHAR(20) COLLATE TSQL
);
CREATE INDEX ixNurseLogBook_Visit ON tbNurseLogBook (idnum, ItemID);
CREATE INDEX ixNurseLogBook_TransNum ON tbNurseLogBook (TransNum);
CREATE INDEX ixNurseLogBook_RequestNum ON tbNurseLogBook (RequestNum);

-- Requests passed on to the departments. RecordStatus null or '' = pending.
CREATE TABLE tbNurseCommunicationFile (
    LineID INTEGER PRIMARY KEY AUTOINCREMENT,
    Hospnum VARCHAR(15) COLLATE TSQL,
    idnum VARCHAR(15) COLLATE TSQL NOT NULL,
    ItemID VARCHAR(10) COLLATE TSQL NOT NULL,
    RevenueID VARCHAR(3) COLLATE TSQL,
    Description VARCHAR(150) COLLATE TSQL,
    Amount MONEY,
    Quantity DECIMAL(12,2),
    RequestDate DATETIME,
    RequestNum VARCHAR(20) COLLATE TSQL,
    ReferenceNum VARCHAR(20) COLLATE TSQL,
    UserID VARCHAR(20) COLLATE TSQL,
    RecordStatus VARCHAR(1) COLLATE TSQL,
    ProcessDate DATETIME,
    ResultDate DATETIME
);
CREATE INDEX ixNurseCommunicationFile_Visit ON tbNurseCommunicationFile (idnum, ItemID, RevenueID);

-- Per-user work rows of a request save: stat requests and direct department charging.
CREATE TABLE tbNurse_StatRequest (
    UserID VARCHAR(20) COLLATE TSQL NOT NULL,
    ItemID VARCHAR(10) COLLATE TSQL,
    SpecimenID VARCHAR(10) COLLATE TSQL,
    SectionID VARCHAR(5) COLLATE TSQL,
    Stat VARCHAR(1) COLLATE TSQL,
    StationID VARCHAR(10) COLLATE TSQL,
    RequestDate DATETIME
);
CREATE INDEX ixNurse_StatRequest_User ON tbNurse_StatRequest (UserID);

CREATE TABLE tbNurse_DepartmentCharging (
    UserID VARCHAR(20) COLLATE TSQL NOT NULL,
    IDNum VARCHAR(15) COLLATE TSQL,
    ItemID VARCHAR(10) COLLATE TSQL,
    RevenueID VARCHAR(3) COLLATE TSQL,
    Amount MONEY,
    Quantity DECIMAL(12,2),
    RequestNum VARCHAR(20) COLLATE TSQL
);
CREATE INDEX ixNurse_DepartmentCharging_User ON tbNurse_DepartmentCharging (UserID);

-- Vital-sign readings. TransNum is assigned by the database.
CREATE TABLE tbNurseVitalSigns (
    TransNum INTEGER PRIMARY KEY AUTOINCREMENT,
    Idnum VARCHAR(15) COLLATE TSQL NOT NULL,
    TransDate DATETIME,
    TransDateEnd DATETIME,
    BP VARCHAR(15) COLLATE TSQL,
    Temperature VARCHAR(10) COLLATE TSQL,
    PulseRate VARCHAR(10) COLLATE TSQL,
    RespRate VARCHAR(10) COLLATE TSQL,
    o2sat VARCHAR(10) COLLATE TSQL,
    NInitial VARCHAR(20) COLLATE TSQL,
    ProcItemID VARCHAR(2) COLLATE TSQL,
    Protocol VARCHAR(100) COLLATE TSQL,
    Remarks VARCHAR(500) COLLATE TSQL,
    Remarks2 VARCHAR(500) COLLATE TSQL
);
CREATE INDEX ixNurseVitalSigns_Idnum ON tbNurseVitalSigns (Idnum, TransNum);

-- Audit log of the station's deletions.
CREATE TABLE tbStationLogs (
    LogID INTEGER PRIMARY KEY AUTOINCREMENT,
    Idnum VARCHAR(15) COLLATE TSQL,
    Transdate DATETIME,
    Remarks VARCHAR(500) COLLATE TSQL,
    UserID VARCHAR(20) COLLATE TSQL,
    Hostname VARCHAR(100) COLLATE TSQL,
    StationID VARCHAR(10) COLLATE TSQL
);
CREATE INDEX ixStationLogs_Idnum ON tbStationLogs (Idnum);

-- Nurses' notes.
CREATE TABLE tbNurseNotes (
    NoteID INTEGER PRIMARY KEY AUTOINCREMENT,
    IDNum VARCHAR(15) COLLATE TSQL NOT NULL,
    Transdate DATETIME,
    Dayshift VARCHAR(30) COLLATE TSQL,
    Notes VARCHAR(4000) COLLATE TSQL,
    UserID VARCHAR(20) COLLATE TSQL,
    StationID VARCHAR(10) COLLATE TSQL
);
CREATE INDEX ixNurseNotes_IDNum ON tbNurseNotes (IDNum, Transdate);

-- The nurse's patient profile of a visit.
CREATE TABLE tbNurseProfile (
    Hospnum VARCHAR(15) COLLATE TSQL NOT NULL,
    IDNum VARCHAR(15) COLLATE TSQL NOT NULL,
    BriefHistory VARCHAR(2000) COLLATE TSQL,
    PEskin VARCHAR(500) COLLATE TSQL,
    PEheadneck VARCHAR(500) COLLATE TSQL,
    PEthorax VARCHAR(500) COLLATE TSQL,
    PEabdomen VARCHAR(500) COLLATE TSQL,
    PEextremeties VARCHAR(500) COLLATE TSQL,
    PElympnodes VARCHAR(500) COLLATE TSQL,
    PEgenitalia VARCHAR(500) COLLATE TSQL,
    PErectal VARCHAR(500) COLLATE TSQL,
    PEneurological VARCHAR(500) COLLATE TSQL,
    PH1 VARCHAR(10) COLLATE TSQL,
    PH2 VARCHAR(10) COLLATE TSQL,
    PH3 VARCHAR(10) COLLATE TSQL,
    PH4 VARCHAR(10) COLLATE TSQL,
    FH1 VARCHAR(10) COLLATE TSQL,
    FH2 VARCHAR(10) COLLATE TSQL,
    FH3 VARCHAR(10) COLLATE TSQL,
    FH4 VARCHAR(10) COLLATE TSQL,
    PSH1 VARCHAR(10) COLLATE TSQL,
    PSH2 VARCHAR(10) COLLATE TSQL,
    PSH3 VARCHAR(10) COLLATE TSQL,
    TransDate DATETIME,
    UserID VARCHAR(20) COLLATE TSQL,
    PRIMARY KEY (Hospnum, IDNum)
);

-- Discharge instructions and medications of in-patient confinements.
CREATE TABLE tbNurseDischargeInstructions (
    LineID INTEGER PRIMARY KEY AUTOINCREMENT,
    IDNum VARCHAR(15) COLLATE TSQL NOT NULL,
    Instructions VARCHAR(2000) COLLATE TSQL,
    TransDate DATETIME,
    UserID VARCHAR(20) COLLATE TSQL
);
CREATE INDEX ixNurseDischargeInstructions_IDNum ON tbNurseDischargeInstructions (IDNum);

CREATE TABLE tbNurseDischargeMedications (
    LineID INTEGER PRIMARY KEY AUTOINCREMENT,
    idnum VARCHAR(15) COLLATE TSQL NOT NULL,
    Medication VARCHAR(200) COLLATE TSQL,
    Dosage VARCHAR(100) COLLATE TSQL,
    TransDate DATETIME,
    UserID VARCHAR(20) COLLATE TSQL
);
CREATE INDEX ixNurseDischargeMedications_idnum ON tbNurseDischargeMedications (idnum);

-- Laboratory request and reference number counters: one row.
CREATE TABLE tbNurseLastNumber (
    RequestNum INTEGER NOT NULL DEFAULT 0,
    ReferenceNum INTEGER NOT NULL DEFAULT 0
);
INSERT INTO tbNurseLastNumber (RequestNum, ReferenceNum) VALUES (1, 1);

-- Departments that have cleared a visit (the patient settled with them). A row with a ClearDate
-- closes the department to further requests of that visit; a row without one is a clearance
-- taken back.
CREATE TABLE tbNurseDeptClearance (
    ClearanceID INTEGER PRIMARY KEY AUTOINCREMENT,
    IDNum VARCHAR(15) COLLATE TSQL NOT NULL,
    DepartmentID VARCHAR(3) COLLATE TSQL NOT NULL,
    ClearDate DATETIME,
    ClearedBy VARCHAR(20) COLLATE TSQL
);
CREATE INDEX ixNurseDeptClearance_Visit ON tbNurseDeptClearance (IDNum, DepartmentID);

-- Results of a visit's examinations, one row per result: the laboratory (by exam, with its
-- normal values and the charge slip it was requested on), imaging by kind (XR x-ray,
-- US ultrasound, CT, NU nuclear medicine, PA pulmonary), the heart station and rehabilitation.
CREATE TABLE tbLabResult (
    ResultID INTEGER PRIMARY KEY AUTOINCREMENT,
    IDNum VARCHAR(15) COLLATE TSQL NOT NULL,
    RequestNum VARCHAR(15) COLLATE TSQL,
    LabExamID VARCHAR(10) COLLATE TSQL,
    ExamName VARCHAR(100) COLLATE TSQL,
    SectionName VARCHAR(60) COLLATE TSQL,
    ResultDate DATETIME,
    Result VARCHAR(100) COLLATE TSQL,
    NormalValue VARCHAR(100) COLLATE TSQL,
    Reference VARCHAR(20) COLLATE TSQL
);
CREATE INDEX ixLabResult_IDNum ON tbLabResult (IDNum, ResultDate);

CREATE TABLE tbImagingResult (
    ResultID INTEGER PRIMARY KEY AUTOINCREMENT,
    IDNum VARCHAR(15) COLLATE TSQL NOT NULL,
    Kind VARCHAR(2) COLLATE TSQL NOT NULL,
    TransNum VARCHAR(15) COLLATE TSQL,
    Examination VARCHAR(100) COLLATE TSQL,
    TransDate DATETIME,
    ResultDate DATETIME,
    RadiologistID VARCHAR(10) COLLATE TSQL,
    Radiologist VARCHAR(100) COLLATE TSQL,
    Radiologist2 VARCHAR(100) COLLATE TSQL,
    Interpretation VARCHAR(4000) COLLATE TSQL,
    FileNum VARCHAR(20) COLLATE TSQL,
    RoomID VARCHAR(10) COLLATE TSQL,
    XraySectionID VARCHAR(10) COLLATE TSQL,
    Remarks VARCHAR(500) COLLATE TSQL
);
CREATE INDEX ixImagingResult_IDNum ON tbImagingResult (IDNum, Kind, ResultDate);

CREATE TABLE tbHeartResult (
    ResultID INTEGER PRIMARY KEY AUTOINCREMENT,
    IDNum VARCHAR(15) COLLATE TSQL NOT NULL,
    TransNum VARCHAR(15) COLLATE TSQL,
    Examination VARCHAR(100) COLLATE TSQL,
    ResultDate DATETIME,
    Form VARCHAR(1) COLLATE TSQL,
    AttendingDr VARCHAR(10) COLLATE TSQL,
    Cardiologist VARCHAR(10) COLLATE TSQL,
    Interpretation VARCHAR(4000) COLLATE TSQL
);
CREATE INDEX ixHeartResult_IDNum ON tbHeartResult (IDNum, ResultDate);

CREATE TABLE tbRehabResult (
    ResultID INTEGER PRIMARY KEY AUTOINCREMENT,
    IDNum VARCHAR(15) COLLATE TSQL NOT NULL,
    RefNum VARCHAR(15) COLLATE TSQL,
    RequestNum VARCHAR(15) COLLATE TSQL,
    ResultDate DATETIME,
    Result VARCHAR(4000) COLLATE TSQL,
    InitialEvaluation VARCHAR(4000) COLLATE TSQL,
    Endorsement VARCHAR(4000) COLLATE TSQL
);
CREATE INDEX ixRehabResult_IDNum ON tbRehabResult (IDNum, ResultDate)
;

-- Requests the charge save sends to the diagnostic departments: one row per charged exam, with
-- the department (RevenueID: LB, XR, CT, US, NU, WC, MI, MM, PA, EY, HS), the slip and, for the
-- pulmonary and endoscopy units, their own request number. RequestStatus '' pending, 'W' with a
-- result being written, 'Y' resulted; a charged exam with a result cannot be cancelled.
CREATE TABLE tbOPDDeptRequest (
    RequestID INTEGER PRIMARY KEY AUTOINCREMENT,
    RevenueID VARCHAR(3) COLLATE TSQL NOT NULL,
    RequestType VARCHAR(2) COLLATE TSQL,
    HospNum VARCHAR(15) COLLATE TSQL,
    IDNum VARCHAR(15) COLLATE TSQL NOT NULL,
    RefNum VARCHAR(20) COLLATE TSQL NOT NULL,
    RequestNum VARCHAR(20) COLLATE TSQL,
    ItemID VARCHAR(10) COLLATE TSQL NOT NULL,
    Quantity DECIMAL(12,2),
    Amount MONEY,
    DoctorID VARCHAR(10) COLLATE TSQL,
    SpecimenID VARCHAR(10) COLLATE TSQL,
    RoomID VARCHAR(10) COLLATE TSQL,
    PackageID VARCHAR(10) COLLATE TSQL,
    UserID VARCHAR(20) COLLATE TSQL,
    TransDate DATETIME,
    RequestStatus VARCHAR(1) COLLATE TSQL DEFAULT '',
    Barcode VARCHAR(40) COLLATE TSQL
);
CREATE INDEX ixOPDDeptRequest_Slip ON tbOPDDeptRequest (IDNum, RefNum, RevenueID, ItemID);

-- The components of a charged package that were not used, per slip.
CREATE TABLE tbOPDPackageItemsUnused (
    LineID INTEGER PRIMARY KEY AUTOINCREMENT,
    IDNum VARCHAR(15) COLLATE TSQL NOT NULL,
    PackageID VARCHAR(10) COLLATE TSQL,
    RevenueID VARCHAR(3) COLLATE TSQL,
    ItemID VARCHAR(10) COLLATE TSQL,
    Quantity DECIMAL(12,2),
    Amount MONEY,
    LocationID VARCHAR(5) COLLATE TSQL,
    UserID VARCHAR(20) COLLATE TSQL,
    RefNum VARCHAR(20) COLLATE TSQL,
    TransDate DATETIME
);
CREATE INDEX ixOPDPackageItemsUnused_Slip ON tbOPDPackageItemsUnused (IDNum, RefNum)
;

-- The laboratory's specimen barcodes: the prefix of each section, and one row per barcoded exam
-- (BarcodeID of the section + RefNum + SpecimenID).
CREATE TABLE tbOPDLabBarcodePrefix (
    LabSectionID VARCHAR(5) COLLATE TSQL NOT NULL PRIMARY KEY,
    BarcodeID VARCHAR(10) COLLATE TSQL NOT NULL
);
CREATE TABLE tbOPDLabBarcode (
    LineID INTEGER PRIMARY KEY AUTOINCREMENT,
    Barcode VARCHAR(40) COLLATE TSQL NOT NULL,
    RefNum VARCHAR(20) COLLATE TSQL,
    IDNum VARCHAR(15) COLLATE TSQL,
    HospNum VARCHAR(15) COLLATE TSQL,
    ItemID VARCHAR(10) COLLATE TSQL,
    SpecimenID VARCHAR(10) COLLATE TSQL,
    LabSectionID VARCHAR(5) COLLATE TSQL,
    TransDate DATETIME
);
CREATE INDEX ixOPDLabBarcode_Slip ON tbOPDLabBarcode (RefNum, IDNum);

-- The pending checks of a pick look up a visit's requests of one exam and department.
CREATE INDEX ixNurseLogBook_Pending ON tbNurseLogBook (idnum, ItemID, RevenueID, RecordStatus);
