-- Billing: exam price lists, charges posted to visits, assessments and loyalty cards.
-- Run once when the database file is created, with the file opened as main.

-- Exams of every department with their rates by rate class. FixRate 'N' = variable price.
-- Status 'A' = active; Common 'Y' = shown on the clinical window's pick lists.
CREATE TABLE tbBillExamListing (
    RevenueID VARCHAR(3) COLLATE TSQL NOT NULL,
    ItemID VARCHAR(10) COLLATE TSQL NOT NULL,
    Description VARCHAR(100) COLLATE TSQL NOT NULL,
    FixRate VARCHAR(1) COLLATE TSQL DEFAULT 'Y',
    IsPatientCard BIT,
    RateA MONEY,
    RateB MONEY,
    RateC MONEY,
    RateD MONEY,
    RateE MONEY,
    RateF MONEY,
    RateG MONEY,
    RateH MONEY,
    RateI MONEY,
    RateSA MONEY,
    Status VARCHAR(1) COLLATE TSQL DEFAULT 'A',
    Common VARCHAR(1) COLLATE TSQL DEFAULT 'N',
    PRIMARY KEY (RevenueID, ItemID)
);
CREATE INDEX ixBillExamListing_Item ON tbBillExamListing (ItemID);

-- Loyalty cards and their points.
CREATE TABLE tbCardHeader (
    CardNumber VARCHAR(20) COLLATE TSQL NOT NULL PRIMARY KEY,
    HospNum VARCHAR(15) COLLATE TSQL,
    Points MONEY,
    OddPoints MONEY,
    Status VARCHAR(1) COLLATE TSQL DEFAULT 'A'
);
CREATE INDEX ixCardHeader_HospNum ON tbCardHeader (HospNum);

-- Value of one loyalty point: a single row.
CREATE TABLE tbCardSettings (
    PointsValue MONEY NOT NULL DEFAULT 0
);

-- Loyalty-card point movements.
CREATE TABLE tbCardTransaction (
    TransID INTEGER PRIMARY KEY AUTOINCREMENT,
    CardNumber VARCHAR(20) COLLATE TSQL,
    HospNum VARCHAR(15) COLLATE TSQL,
    IDNum VARCHAR(15) COLLATE TSQL,
    RefNum VARCHAR(20) COLLATE TSQL,
    RevenueID VARCHAR(3) COLLATE TSQL,
    ItemID VARCHAR(10) COLLATE TSQL,
    Amount MONEY,
    Points MONEY,
    OddPoints MONEY,
    UserID VARCHAR(20) COLLATE TSQL,
    TransDate DATETIME,
    Status VARCHAR(1) COLLATE TSQL
);
CREATE INDEX ixCardTransaction_Card ON tbCardTransaction (CardNumber);
CREATE INDEX ixCardTransaction_RefNum ON tbCardTransaction (RefNum, RevenueID, ItemID);

-- Charges posted to out-patient visits: DRCR 'D' a charge, 'C' a credit; a negative Amount is a
-- cancellation. RefNum is the charge slip ("C" + number + "V").
CREATE TABLE tbBillOPDailyOut (
    LineID INTEGER PRIMARY KEY AUTOINCREMENT,
    HospNum VARCHAR(15) COLLATE TSQL,
    IDNum VARCHAR(15) COLLATE TSQL NOT NULL,
    RefNum VARCHAR(20) COLLATE TSQL,
    RevenueID VARCHAR(3) COLLATE TSQL,
    ItemID VARCHAR(10) COLLATE TSQL,
    Description VARCHAR(100) COLLATE TSQL,
    Quantity DECIMAL(12,2),
    Amount MONEY,
    DRCR VARCHAR(1) COLLATE TSQL,
    TransDate DATETIME,
    UserID VARCHAR(20) COLLATE TSQL,
    RoomID VARCHAR(10) COLLATE TSQL,
    RequestDept VARCHAR(5) COLLATE TSQL,
    RequestDoctor VARCHAR(10) COLLATE TSQL,
    PackageID VARCHAR(10) COLLATE TSQL,
    CMCode VARCHAR(10) COLLATE TSQL,
    Remarks VARCHAR(500) COLLATE TSQL
);
CREATE INDEX ixBillOPDailyOut_IDNum ON tbBillOPDailyOut (IDNum, RefNum);
CREATE INDEX ixBillOPDailyOut_RefNum ON tbBillOPDailyOut (RefNum);
CREATE INDEX ixBillOPDailyOut_HospNum ON tbBillOPDailyOut (HospNum);

-- Assessment and credit-memo advice counters: one row holding both.
CREATE TABLE tbAssessmentNum (
    AssessmentNum INTEGER NOT NULL DEFAULT 0,
    CMAdvisenum INTEGER NOT NULL DEFAULT 0
);
INSERT INTO tbAssessmentNum (AssessmentNum, CMAdvisenum) VALUES (1, 1);

-- Cash assessment lines. RecordStatus null or '' = pending payment, 'P' paid, 'R' revoked.
CREATE TABLE tbcashassessment (
    LineID INTEGER PRIMARY KEY AUTOINCREMENT,
    AssessNum VARCHAR(20) COLLATE TSQL NOT NULL,
    DepartmentID VARCHAR(3) COLLATE TSQL NOT NULL DEFAULT 'OP',
    Idnum VARCHAR(15) COLLATE TSQL,
    HospNum VARCHAR(15) COLLATE TSQL,
    PatientName VARCHAR(150) COLLATE TSQL,
    RevenueID VARCHAR(3) COLLATE TSQL,
    ItemID VARCHAR(10) COLLATE TSQL,
    Quantity DECIMAL(12,2),
    Amount MONEY,
    DoctorID VARCHAR(10) COLLATE TSQL,
    DoctorName VARCHAR(150) COLLATE TSQL,
    SpecimenID VARCHAR(10) COLLATE TSQL,
    PackageID VARCHAR(10) COLLATE TSQL,
    DiscountType VARCHAR(3) COLLATE TSQL,
    DiscountAmount MONEY,
    UserID VARCHAR(20) COLLATE TSQL,
    TransDate DATETIME,
    RecordStatus VARCHAR(1) COLLATE TSQL,
    ORNumber VARCHAR(20) COLLATE TSQL,
    PaymentDate DATETIME,
    RevokedBy VARCHAR(20) COLLATE TSQL,
    RevokedDate DATETIME
);
CREATE INDEX ixcashassessment_Idnum ON tbcashassessment (Idnum, DepartmentID);
CREATE INDEX ixcashassessment_AssessNum ON tbcashassessment (AssessNum);

-- Cash credit memo advices: one per credited line of a paid assessment. Status '2' pending, '1'
-- processed by the cashier. A line is credited at most once.
CREATE TABLE tbCashCMAdvise (
    LineID INTEGER PRIMARY KEY AUTOINCREMENT,
    AdviseNum VARCHAR(20) COLLATE TSQL NOT NULL,
    AssessNum VARCHAR(20) COLLATE TSQL NOT NULL,
    AssessLineID INTEGER NOT NULL,
    RevenueID VARCHAR(3) COLLATE TSQL,
    ItemID VARCHAR(10) COLLATE TSQL,
    PatientName VARCHAR(150) COLLATE TSQL,
    StatusValue VARCHAR(20) COLLATE TSQL,
    UnitAmount MONEY,
    Quantity DECIMAL(12,2),
    Amount MONEY,
    Status VARCHAR(1) COLLATE TSQL DEFAULT '2',
    UserID VARCHAR(20) COLLATE TSQL,
    TransDate DATETIME
);
CREATE UNIQUE INDEX ixCashCMAdvise_Line ON tbCashCMAdvise (AssessLineID);
CREATE INDEX ixCashCMAdvise_Advise ON tbCashCMAdvise (AdviseNum);
