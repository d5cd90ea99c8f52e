-- Patient_Data: the hospital's patients, their visits and the station's own settings.
-- Run once when the database file is created, with the file opened as main.
-- Text columns use the TSQL collation (case-insensitive, trailing blanks ignored).

-- The hospital information record: exactly one row (the server clock is read through it).
CREATE TABLE tbHospitalInfo (
    HospitalID VARCHAR(10) COLLATE TSQL,
    Company VARCHAR(100) COLLATE TSQL,
    Address1 VARCHAR(200) COLLATE TSQL,
    Address2 VARCHAR(200) COLLATE TSQL,
    TelephoneNo VARCHAR(50) COLLATE TSQL,
    MTSServerName VARCHAR(50) COLLATE TSQL,
    TINNO VARCHAR(30) COLLATE TSQL,
    ClientName VARCHAR(20) COLLATE TSQL,
    IsHMORate BIT,
    IsOPDstatRate BIT,
    IsAllowOPDShowLabSpecimen BIT,
    IsAllowOPDChargeChangePrice BIT,
    isAllowOPDRegisterInpatient BIT,
    IsAllowOPDCheckLabSection BIT,
    IsAllowOPDAssessmentRateG BIT,
    isAllowVeldana BIT,
    isAllowOPDSearchBarangay BIT,
    isAllowOPDSearchCardNumber BIT,
    IsAllowOPDMABRate BIT,
    IsAllowOPDUpdateHMOLOA BIT,
    IsAllowOPDExportReport BIT,
    IsAllowOPDSearchDocBySched BIT,
    IsAllowOPDPatientClass BIT,
    IsAllowOPDShowDiscount BIT,
    isAllowOPDPayCode BIT,
    isAllowMultipleRequest BIT,
    allowEndConsultation BIT,
    isAllowOPFileNumbering BIT,
    isAllowCreateNewIDnum BIT,
    isAllowSpecializedCompanyRate BIT,
    isAllowAssessmentDiscount BIT,
    AllowZeroOnHand BIT,
    OPDWeekendStatTimeStart VARCHAR(8) COLLATE TSQL,
    OPDWeekendStatTimeEnd VARCHAR(8) COLLATE TSQL,
    OPDHolidayStatTimeStart VARCHAR(8) COLLATE TSQL,
    OPDHolidayStatTimeEnd VARCHAR(8) COLLATE TSQL,
    SeaFarer BIT,
    Bygeneric BIT,
    IsNursePrint BIT,
    IsLBDirectCharging BIT,
    IsXRDirectCharging BIT,
    IsUSDirectCharging BIT,
    IsCTDirectCharging BIT,
    IsHSDirectCharging BIT
);

-- The out-patient module's settings: a single row. The first four switches are read without a
-- null guard, so they never hold null.
CREATE TABLE tbOPD_settings (
    isAllowRequestChargeOnCashPatient BIT NOT NULL DEFAULT 0,
    isAllowPromptApprovalNumEntry BIT NOT NULL DEFAULT 0,
    isAllowCodeIncVitalSigns BIT NOT NULL DEFAULT 0,
    isAllowDischargeWithPending BIT NOT NULL DEFAULT 0,
    IsAllowSendClearance BIT,
    IsAllowSysandPathExamForm BIT,
    isAllowValidationOnChargingEntries BIT,
    isAllowAfterFivePMRate BIT,
    isAllowHolidayRate BIT,
    isAllowNewOPStatRate BIT,
    isAllowWeekendRate BIT,
    isAllowAfterFiveLabChemOnly BIT,
    isAllowAfterFiveAllRevenues BIT,
    isAllowHomeService BIT,
    isAllowSocializeHMORate BIT,
    isAssesmentMarkUp BIT NOT NULL DEFAULT 0,
    isPostChargeMarkUp BIT NOT NULL DEFAULT 0,
    dtWeekendStartMarkup VARCHAR(8) COLLATE TSQL DEFAULT '00:00:00',
    dtWeekendEndMarkup VARCHAR(8) COLLATE TSQL DEFAULT '12:00:00',
    dtWeekendStartMarkup2 VARCHAR(8) COLLATE TSQL DEFAULT '00:00:00',
    dtWeekendEndMarkup2 VARCHAR(8) COLLATE TSQL DEFAULT '12:00:00',
    OPDStatRate INTEGER DEFAULT 0,
    HolidayRate INTEGER DEFAULT 0,
    AfterFivePmRate INTEGER DEFAULT 0,
    WeekendRate INTEGER DEFAULT 0,
    WeekendAfterFive INTEGER DEFAULT 0,
    HolidayAndWeekend INTEGER DEFAULT 0,
    HolidayAndAfterFivePmRate INTEGER DEFAULT 0,
    MaxMarkupRate INTEGER DEFAULT 0,
    StatAndWeekendRate INTEGER DEFAULT 0,
    StatAndAfterFivePmRate INTEGER DEFAULT 0
);

-- Per-user rights: one row per menu id; a pair may repeat (the last row read wins).
-- Status holds the text 'True' or 'False'.
CREATE TABLE tbOPDUserSetting (
    EmployeeID VARCHAR(20) COLLATE TSQL NOT NULL,
    menuid VARCHAR(10) COLLATE TSQL NOT NULL,
    Status VARCHAR(5) COLLATE TSQL
);
CREATE INDEX ixOPDUserSetting_Employee ON tbOPDUserSetting (EmployeeID, menuid);

-- The menu ids that user rights switch, with their group and level as the rights editor lists them.
CREATE TABLE tbOPDMenu (
    MenuID VARCHAR(10) COLLATE TSQL NOT NULL PRIMARY KEY,
    Description VARCHAR(100) COLLATE TSQL NOT NULL,
    MenuGroup VARCHAR(1) COLLATE TSQL NOT NULL DEFAULT '',
    MenuLevel VARCHAR(1) COLLATE TSQL NOT NULL,
    SortOrder INTEGER NOT NULL DEFAULT 0
);

-- The charge-slip counter: one shared row. Counter and EmpId are kept for the log-off reset.
CREATE TABLE tbOPDChargeSlip (
    ChargeSlip INTEGER NOT NULL DEFAULT 0,
    Counter INTEGER NOT NULL DEFAULT 0,
    EmpId VARCHAR(20) COLLATE TSQL NOT NULL DEFAULT ''
);
INSERT INTO tbOPDChargeSlip (ChargeSlip, Counter, EmpId) VALUES (1, 0, '');

-- The out-patient visit. IDNum is the out-patient (admission) number; HospNum + IDNum is the
-- visit key. OPDStatus is '' for a current visit, 'R' revoked, or the discharge category.
CREATE TABLE tbOutPatient (
    IDNum VARCHAR(15) COLLATE TSQL NOT NULL PRIMARY KEY,
    HospNum VARCHAR(15) COLLATE TSQL NOT NULL,
    AdmDate DATETIME NOT NULL,
    ExpirationDate DATETIME,
    BillingDate DATETIME,
    DcrDate DATETIME,
    OPDStatus VARCHAR(1) COLLATE TSQL NOT NULL DEFAULT '',
    ERNum VARCHAR(15) COLLATE TSQL,
    PatientType VARCHAR(1) COLLATE TSQL DEFAULT 'O',
    ServiceID1 VARCHAR(10) COLLATE TSQL,
    ServiceID2 VARCHAR(10) COLLATE TSQL,
    ServiceID3 VARCHAR(10) COLLATE TSQL,
    ServiceID4 VARCHAR(10) COLLATE TSQL,
    ServiceID5 VARCHAR(10) COLLATE TSQL,
    DoctorID1 VARCHAR(10) COLLATE TSQL,
    DoctorID2 VARCHAR(10) COLLATE TSQL,
    DoctorID3 VARCHAR(10) COLLATE TSQL,
    DoctorID4 VARCHAR(10) COLLATE TSQL,
    DoctorID5 VARCHAR(10) COLLATE TSQL,
    UserID VARCHAR(20) COLLATE TSQL,
    AccountNum VARCHAR(20) COLLATE TSQL,
    PatientTypeCombo INTEGER,
    LateCharges BIT,
    Veldana BIT,
    HMOApprovalNum VARCHAR(30) COLLATE TSQL,
    Age VARCHAR(10) COLLATE TSQL,
    RoomID VARCHAR(10) COLLATE TSQL DEFAULT 'ER/OPD',
    Remarks VARCHAR(1000) COLLATE TSQL,
    RemarksDateTime DATETIME,
    RemarksDateTimeEnd DATETIME,
    ServDateStart1 DATETIME,
    ServDateStart2 DATETIME,
    ServDateStart3 DATETIME,
    ServDateStart4 DATETIME,
    ServDateStart5 DATETIME,
    ServDateEnd1 DATETIME,
    ServDateEnd2 DATETIME,
    ServDateEnd3 DATETIME,
    ServDateEnd4 DATETIME,
    ServDateEnd5 DATETIME,
    OPClassification VARCHAR(2) COLLATE TSQL,
    ReasonOfReferral VARCHAR(500) COLLATE TSQL,
    ReferredFrom VARCHAR(200) COLLATE TSQL,
    CauseofConsultationid1 VARCHAR(10) COLLATE TSQL,
    CauseofConsultationid2 VARCHAR(10) COLLATE TSQL,
    CauseofConsultationid3 VARCHAR(10) COLLATE TSQL,
    OkeyLab BIT,
    OkeyXray BIT,
    OkeyUltra BIT,
    OkeyPT BIT,
    OkeyCT BIT,
    OkeyNU BIT,
    OkeyHS BIT,
    OkeyAU BIT,
    OkeyRTS BIT,
    OkeyPH BIT,
    OkeyCS BIT,
    RevokedBy VARCHAR(20) COLLATE TSQL,
    RevokedDate DATETIME,
    DischargedBy VARCHAR(20) COLLATE TSQL,
    DischargeEntryDate DATETIME
);
CREATE INDEX ixOutPatient_HospNum ON tbOutPatient (HospNum, AdmDate);
CREATE INDEX ixOutPatient_AdmDate ON tbOutPatient (AdmDate);
-- The visits not discharged, newest first, with the columns the list's searches test, so that a
-- search walking them reads a visit's row only when it is listed.
CREATE INDEX ixOutPatient_Open ON tbOutPatient (AdmDate, OPDStatus, ERNum, ServiceID1, ServiceID2, ServiceID3,
                                                ServiceID4, ServiceID5, HospNum) WHERE DcrDate IS NULL;
-- A patient's visits not discharged, without reading the discharged ones.
CREATE INDEX ixOutPatient_OpenHospNum ON tbOutPatient (HospNum, AdmDate) WHERE DcrDate IS NULL;
-- Partial, so that "DcrDate is null" (the open visits) takes ixOutPatient_Open in date order.
CREATE INDEX ixOutPatient_DcrDate ON tbOutPatient (DcrDate) WHERE DcrDate IS NOT NULL;
CREATE INDEX ixOutPatient_Service1 ON tbOutPatient (ServiceID1, AdmDate);
CREATE INDEX ixOutPatient_Service2 ON tbOutPatient (ServiceID2) WHERE ServiceID2 IS NOT NULL;
CREATE INDEX ixOutPatient_Service3 ON tbOutPatient (ServiceID3) WHERE ServiceID3 IS NOT NULL;
CREATE INDEX ixOutPatient_Service4 ON tbOutPatient (ServiceID4) WHERE ServiceID4 IS NOT NULL;
CREATE INDEX ixOutPatient_Service5 ON tbOutPatient (ServiceID5) WHERE ServiceID5 IS NOT NULL;
CREATE INDEX ixOutPatient_Doctor1 ON tbOutPatient (DoctorID1, AdmDate);
CREATE INDEX ixOutPatient_Revoked ON tbOutPatient (OPDStatus) WHERE OPDStatus = 'R';

-- The patient master. Names are stored in upper case.
CREATE TABLE tbMaster (
    HospNum VARCHAR(15) COLLATE TSQL NOT NULL PRIMARY KEY,
    LastName VARCHAR(50) COLLATE TSQL NOT NULL,
    FirstName VARCHAR(50) COLLATE TSQL,
    MiddleName VARCHAR(50) COLLATE TSQL,
    Sex VARCHAR(1) COLLATE TSQL,
    BirthDate DATETIME,
    Age VARCHAR(10) COLLATE TSQL,
    CivilStatus VARCHAR(15) COLLATE TSQL,
    AccountNum VARCHAR(20) COLLATE TSQL,
    FileNum VARCHAR(20) COLLATE TSQL,
    CardNumber VARCHAR(20) COLLATE TSQL,
    HouseStreet VARCHAR(100) COLLATE TSQL,
    Barangay VARCHAR(60) COLLATE TSQL,
    Town VARCHAR(60) COLLATE TSQL,
    Province VARCHAR(60) COLLATE TSQL,
    ZipCode VARCHAR(10) COLLATE TSQL,
    TelNo VARCHAR(30) COLLATE TSQL,
    BirthPlace VARCHAR(100) COLLATE TSQL,
    Nationality VARCHAR(30) COLLATE TSQL,
    Religion VARCHAR(30) COLLATE TSQL,
    Spouse VARCHAR(100) COLLATE TSQL,
    Father VARCHAR(100) COLLATE TSQL,
    Mother VARCHAR(100) COLLATE TSQL,
    Allergy1 VARCHAR(10) COLLATE TSQL,
    Allergy2 VARCHAR(10) COLLATE TSQL,
    Allergy3 VARCHAR(10) COLLATE TSQL,
    Allergy4 VARCHAR(10) COLLATE TSQL,
    Allergy5 VARCHAR(10) COLLATE TSQL
);
CREATE INDEX ixMaster_Name ON tbMaster (LastName, FirstName, MiddleName);
-- Patients registered twice: the same names and birth date (the duplicate-records report).
CREATE INDEX ixMaster_NameBirth ON tbMaster (LastName, FirstName, BirthDate);
CREATE INDEX ixMaster_CardNumber ON tbMaster (CardNumber);
CREATE INDEX ixMaster_ZipCode ON tbMaster (ZipCode);
CREATE INDEX ixMaster_AccountNum ON tbMaster (AccountNum);

-- Further patient data kept beside the master.
CREATE TABLE tbMaster2 (
    HospNum VARCHAR(15) COLLATE TSQL NOT NULL PRIMARY KEY,
    Occupation VARCHAR(60) COLLATE TSQL,
    Employer VARCHAR(100) COLLATE TSQL,
    ContactPerson VARCHAR(100) COLLATE TSQL,
    ContactNumber VARCHAR(30) COLLATE TSQL
);

-- The visit's clinical history: one row per visit.
CREATE TABLE tbOutPatientHistory (
    IdNum VARCHAR(15) COLLATE TSQL NOT NULL PRIMARY KEY,
    HospNum VARCHAR(15) COLLATE TSQL,
    AdmDiagnosis VARCHAR(1000) COLLATE TSQL,
    Findings VARCHAR(2000) COLLATE TSQL,
    Medications VARCHAR(2000) COLLATE TSQL,
    ChiefComplaints VARCHAR(1000) COLLATE TSQL,
    DiagnosisID1 VARCHAR(10) COLLATE TSQL,
    DiagnosisID2 VARCHAR(10) COLLATE TSQL,
    DiagnosisID3 VARCHAR(10) COLLATE TSQL,
    DiagnosisID4 VARCHAR(10) COLLATE TSQL,
    AdmDiagnosisDateTime DATETIME,
    AdmDiagnosisDateTimeEnd DATETIME,
    FindingsDateTime DATETIME,
    FindingsDateTimeEnd DATETIME,
    MedicationsDateTime DATETIME,
    MedicationsDateTimeEnd DATETIME,
    UserID VARCHAR(20) COLLATE TSQL,
    UpdateDate DATETIME
);

-- The out-patient physical examination profile of a visit.
CREATE TABLE tbOutPatientProfile (
    IdNum VARCHAR(15) COLLATE TSQL NOT NULL PRIMARY KEY,
    HospNum VARCHAR(15) COLLATE TSQL,
    PEHEENT VARCHAR(1000) COLLATE TSQL,
    PEChestLung VARCHAR(1000) COLLATE TSQL,
    PECVS VARCHAR(1000) COLLATE TSQL,
    PEabdomen VARCHAR(1000) COLLATE TSQL,
    Others VARCHAR(1000) COLLATE TSQL,
    Management VARCHAR(1000) COLLATE TSQL,
    PertinentLab VARCHAR(1000) COLLATE TSQL,
    PresentIllness VARCHAR(1000) COLLATE TSQL,
    Remarks VARCHAR(200) COLLATE TSQL,
    Status VARCHAR(1) COLLATE TSQL
);

-- In-patient confinements.
CREATE TABLE tbPatient (
    IDNum VARCHAR(15) COLLATE TSQL NOT NULL PRIMARY KEY,
    HospNum VARCHAR(15) COLLATE TSQL NOT NULL,
    AdmDate DATETIME,
    DcrDate DATETIME,
    BillingDate DATETIME,
    RoomID VARCHAR(10) COLLATE TSQL,
    AttendingDr1 VARCHAR(10) COLLATE TSQL,
    AccountNum VARCHAR(20) COLLATE TSQL
);
CREATE INDEX ixPatient_HospNum ON tbPatient (HospNum, AdmDate);

CREATE TABLE tbPatientHistory (
    IDNum VARCHAR(15) COLLATE TSQL NOT NULL PRIMARY KEY,
    AdmDiagnosis VARCHAR(1000) COLLATE TSQL,
    FinalDiagnosis VARCHAR(1000) COLLATE TSQL
);

-- Extra data of a visit.
CREATE TABLE tbPatient2 (
    IDNum VARCHAR(15) COLLATE TSQL NOT NULL PRIMARY KEY,
    DietID VARCHAR(10) COLLATE TSQL,
    PatientsMed BIT,
    OkeyOB INTEGER,
    transplantID VARCHAR(1) COLLATE TSQL,
    dialysisID VARCHAR(1) COLLATE TSQL
);

-- Number counters, one row: TransNum numbers a batch of clinical requests; LastOPDNum and
-- LastHospNum number new out-patient visits and new patients.
CREATE TABLE tbAdmLastNumber (
    TransNum INTEGER NOT NULL DEFAULT 0,
    LastOPDNum INTEGER NOT NULL DEFAULT 0,
    LastHospNum INTEGER NOT NULL DEFAULT 0
);
INSERT INTO tbAdmLastNumber (TransNum, LastOPDNum, LastHospNum) VALUES (0, 0, 0);

-- HMO letters of authorisation of a visit.
CREATE TABLE tbOpdHMOLOA (
    idnum VARCHAR(15) COLLATE TSQL NOT NULL PRIMARY KEY,
    AccountNum VARCHAR(20) COLLATE TSQL,
    ApprovalNo VARCHAR(30) COLLATE TSQL,
    UserID VARCHAR(20) COLLATE TSQL,
    TransDate DATETIME
);

-- Fields the registration requires (Status 1 = required).
CREATE TABLE tbOPDReqEntrySettings (
    EntryID VARCHAR(10) COLLATE TSQL NOT NULL PRIMARY KEY,
    Entry VARCHAR(100) COLLATE TSQL,
    Status INTEGER NOT NULL DEFAULT 0
);

-- Recorded changes to registrations, as the user-update viewer lists them.
CREATE TABLE tbAdmUserUpdates (
    UpdateID INTEGER PRIMARY KEY AUTOINCREMENT,
    HospNum VARCHAR(15) COLLATE TSQL,
    IDNum VARCHAR(15) COLLATE TSQL,
    TransDate DATETIME NOT NULL,
    UserID VARCHAR(20) COLLATE TSQL NOT NULL,
    Remarks VARCHAR(2000) COLLATE TSQL
);
CREATE INDEX ixAdmUserUpdates_HospNum ON tbAdmUserUpdates (HospNum);
CREATE INDEX ixAdmUserUpdates_IDNum ON tbAdmUserUpdates (IDNum);
CREATE INDEX ixAdmUserUpdates_UserID ON tbAdmUserUpdates (UserID)
;

-- The remarks of a charge slip, as typed.
CREATE TABLE tbOPDChargeRemarks (
    IDNum VARCHAR(15) COLLATE TSQL NOT NULL,
    RefNum VARCHAR(20) COLLATE TSQL NOT NULL,
    Remarks VARCHAR(1000) COLLATE TSQL,
    TransDate DATETIME,
    PRIMARY KEY (IDNum, RefNum)
);

-- The discount of each line of a discounted charge slip.
CREATE TABLE tbOPDDiscountDetails (
    LineID INTEGER PRIMARY KEY AUTOINCREMENT,
    IDNum VARCHAR(15) COLLATE TSQL NOT NULL,
    RefNum VARCHAR(20) COLLATE TSQL NOT NULL,
    RevenueID VARCHAR(3) COLLATE TSQL,
    ItemID VARCHAR(10) COLLATE TSQL,
    Quantity DECIMAL(12,2),
    Amount MONEY,
    UnitPrice MONEY,
    DiscountAmount MONEY,
    LocationID VARCHAR(5) COLLATE TSQL,
    TransDate DATETIME
);
CREATE INDEX ixOPDDiscountDetails_Slip ON tbOPDDiscountDetails (IDNum, RefNum);

-- The admitting communication a visit sent for admission leaves for the in-patient side.
CREATE TABLE tbERAdmittingCommunication (
    CommunicationID INTEGER PRIMARY KEY AUTOINCREMENT,
    HospNum VARCHAR(15) COLLATE TSQL NOT NULL,
    IDNum VARCHAR(15) COLLATE TSQL NOT NULL,
    UserID VARCHAR(20) COLLATE TSQL,
    TransDate DATETIME NOT NULL,
    Status VARCHAR(1) COLLATE TSQL DEFAULT ''
);
CREATE INDEX ixERAdmittingCommunication_IDNum ON tbERAdmittingCommunication (IDNum);

-- The CF4 claim form of a visit: one row per visit, its required fields and who wrote them.
CREATE TABLE tbOPDClaimForm4 (
    IDNum VARCHAR(15) COLLATE TSQL NOT NULL PRIMARY KEY,
    ChiefComplaint VARCHAR(1000) COLLATE TSQL,
    PresentIllness VARCHAR(2000) COLLATE TSQL,
    PertinentFindings VARCHAR(2000) COLLATE TSQL,
    CourseInTheWard VARCHAR(2000) COLLATE TSQL,
    Outcome VARCHAR(100) COLLATE TSQL,
    StationID VARCHAR(10) COLLATE TSQL,
    UserID VARCHAR(20) COLLATE TSQL,
    UpdateDate DATETIME
)
