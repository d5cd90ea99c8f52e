-- Build_File: the hospital's master files (doctors, services, departments, exams, holidays, ...).
-- Run once when the database file is created, with the file opened as main.

-- Doctors.
CREATE TABLE tbCoDoctor (
    DoctorID VARCHAR(10) COLLATE TSQL NOT NULL PRIMARY KEY,
    LastName VARCHAR(50) COLLATE TSQL NOT NULL,
    FirstName VARCHAR(50) COLLATE TSQL,
    MiddleName VARCHAR(50) COLLATE TSQL,
    DrClinic VARCHAR(100) COLLATE TSQL,
    Specialization VARCHAR(60) COLLATE TSQL,
    Status VARCHAR(1) COLLATE TSQL DEFAULT 'A'
);
CREATE INDEX ixCoDoctor_Name ON tbCoDoctor (LastName, FirstName);

-- Medical services (clinics) a visit is registered under.
CREATE TABLE tbCoService (
    ServiceID VARCHAR(10) COLLATE TSQL NOT NULL PRIMARY KEY,
    Service VARCHAR(60) COLLATE TSQL NOT NULL,
    Status VARCHAR(1) COLLATE TSQL DEFAULT 'A'
);

-- Revenue codes: the departments a charge is posted to (DRCR 'D') and the discount types
-- (DRCR 'C', LGRP 'D'). LocationID is the stock location of a department that sells stock.
CREATE TABLE tbCoRevenueCode (
    RevenueID VARCHAR(3) COLLATE TSQL NOT NULL PRIMARY KEY,
    ItemName VARCHAR(60) COLLATE TSQL NOT NULL,
    OPDActive VARCHAR(1) COLLATE TSQL,
    LocationID VARCHAR(5) COLLATE TSQL,
    Ispackage BIT DEFAULT 0,
    StockCardRevenueID VARCHAR(3) COLLATE TSQL,
    RecordStatus VARCHAR(1) COLLATE TSQL DEFAULT 'A',
    DRCR VARCHAR(1) COLLATE TSQL DEFAULT 'D',
    LGRP VARCHAR(1) COLLATE TSQL,
    WithItems VARCHAR(1) COLLATE TSQL DEFAULT 'N',
    SearchInventory BIT DEFAULT 0,
    CMCode VARCHAR(10) COLLATE TSQL
);

-- Components of a package charged as one entry in a package department.
CREATE TABLE tbCoPackageItems (
    PackageID VARCHAR(10) COLLATE TSQL NOT NULL,
    RevenueID VARCHAR(3) COLLATE TSQL NOT NULL,
    SummaryCode VARCHAR(3) COLLATE TSQL,
    ItemID VARCHAR(10) COLLATE TSQL NOT NULL,
    Quantity INTEGER NOT NULL DEFAULT 1,
    Amount MONEY,
    LocationID VARCHAR(5) COLLATE TSQL
);
CREATE INDEX ixCoPackageItems_Package ON tbCoPackageItems (PackageID);

-- Out-patient packages (the package window lists these) and their items.
CREATE TABLE tbCoAdmPackage (
    PackageID VARCHAR(10) COLLATE TSQL NOT NULL PRIMARY KEY,
    Description VARCHAR(100) COLLATE TSQL NOT NULL,
    Amount MONEY NOT NULL DEFAULT 0,
    PackageType INTEGER NOT NULL DEFAULT 10,
    Status VARCHAR(1) COLLATE TSQL DEFAULT 'A'
);

CREATE TABLE tbCoAdmPackage_Items (
    PackageID VARCHAR(10) COLLATE TSQL NOT NULL,
    RevenueID VARCHAR(3) COLLATE TSQL NOT NULL,
    ExamID VARCHAR(10) COLLATE TSQL NOT NULL,
    Description VARCHAR(100) COLLATE TSQL,
    Quantity INTEGER NOT NULL DEFAULT 1,
    Amount MONEY,
    LocationID VARCHAR(5) COLLATE TSQL,
    SpecimenID VARCHAR(10) COLLATE TSQL,
    LabSectionID VARCHAR(5) COLLATE TSQL
);
CREATE INDEX ixCoAdmPackageItems_Package ON tbCoAdmPackage_Items (PackageID, RevenueID, ExamID);

-- Doctors' fee items (Status 1 = active).
CREATE TABLE tbCoDoctorBill (
    DoctorID VARCHAR(10) COLLATE TSQL NOT NULL,
    Description VARCHAR(100) COLLATE TSQL NOT NULL,
    Amount MONEY NOT NULL DEFAULT 0,
    Status INTEGER NOT NULL DEFAULT 1
);
CREATE INDEX ixCoDoctorBill_Doctor ON tbCoDoctorBill (DoctorID);

-- Laboratory exams: section, special flag, stat flag ('Y'/'N') and automatic mark-up ('Y').
CREATE TABLE tbcoLabExam (
    LabExamID VARCHAR(10) COLLATE TSQL NOT NULL PRIMARY KEY,
    LabExam VARCHAR(100) COLLATE TSQL,
    LabSectionID VARCHAR(5) COLLATE TSQL,
    isSpecial BIT DEFAULT 0,
    stat VARCHAR(1) COLLATE TSQL,
    Automarkup VARCHAR(1) COLLATE TSQL
);

CREATE TABLE tbcoLabSpecimenExam (
    SpecimenID VARCHAR(10) COLLATE TSQL NOT NULL,
    LabExamID VARCHAR(10) COLLATE TSQL NOT NULL,
    PRIMARY KEY (LabExamID, SpecimenID)
);

CREATE TABLE tbcoLabSpecimen (
    SpecimenID VARCHAR(10) COLLATE TSQL NOT NULL PRIMARY KEY,
    Specimen VARCHAR(60) COLLATE TSQL NOT NULL
);

-- Holidays. A fixed holiday recurs every year on the month and day of HolidayDate.
CREATE TABLE tbcoHolidays (
    HolidayID INTEGER PRIMARY KEY AUTOINCREMENT,
    HolidayName VARCHAR(60) COLLATE TSQL NOT NULL,
    HolidayGreeting VARCHAR(100) COLLATE TSQL,
    HolidayDate DATETIME NOT NULL,
    isFixed BIT NOT NULL DEFAULT 0
);
CREATE INDEX ixcoHolidays_Date ON tbcoHolidays (HolidayDate);

-- Discount rates (percent) by discount type and department.
CREATE TABLE tbcodiscountrates (
    DiscountType VARCHAR(3) COLLATE TSQL NOT NULL,
    RevenueID VARCHAR(3) COLLATE TSQL NOT NULL,
    Rate DECIMAL(5,2),
    PRIMARY KEY (DiscountType, RevenueID)
);

CREATE TABLE tbCoDiet (
    DietID VARCHAR(10) COLLATE TSQL NOT NULL PRIMARY KEY,
    Diet VARCHAR(60) COLLATE TSQL NOT NULL
);

-- Items of the other revenue departments (room-class rated).
CREATE TABLE tbcootherrevenue (
    otherRevenueid VARCHAR(10) COLLATE TSQL NOT NULL PRIMARY KEY,
    otherRevenue VARCHAR(100) COLLATE TSQL NOT NULL,
    othersectionid VARCHAR(3) COLLATE TSQL NOT NULL,
    Amount MONEY NOT NULL DEFAULT 0,
    Status VARCHAR(1) COLLATE TSQL DEFAULT 'A'
);
CREATE INDEX ixcootherrevenue_Section ON tbcootherrevenue (othersectionid);

-- Addresses with their zip codes (the out-patient list's locales).
CREATE TABLE tbCoAddress (
    AddressID INTEGER PRIMARY KEY AUTOINCREMENT,
    Address VARCHAR(100) COLLATE TSQL NOT NULL,
    Province VARCHAR(60) COLLATE TSQL,
    ZipCode VARCHAR(10) COLLATE TSQL NOT NULL
);
CREATE INDEX ixCoAddress_ZipCode ON tbCoAddress (ZipCode);

-- Company, HMO and government accounts; RateClass picks the exam rate column ('H', 'SA', ...).
CREATE TABLE tbCoCompany (
    AccountNum VARCHAR(20) COLLATE TSQL NOT NULL PRIMARY KEY,
    Company VARCHAR(100) COLLATE TSQL NOT NULL,
    RateClass VARCHAR(2) COLLATE TSQL,
    IsHMO BIT DEFAULT 0,
    IsVA BIT DEFAULT 0,
    IsSpecialized BIT DEFAULT 0,
    Status VARCHAR(1) COLLATE TSQL DEFAULT 'A'
);

-- Item rates agreed with a specialised company account.
CREATE TABLE tbCoCompanyRates (
    AccountNum VARCHAR(20) COLLATE TSQL NOT NULL,
    RevenueID VARCHAR(3) COLLATE TSQL NOT NULL,
    ItemID VARCHAR(10) COLLATE TSQL NOT NULL,
    RateA MONEY,
    VARate MONEY,
    PRIMARY KEY (AccountNum, RevenueID, ItemID)
);

-- ICD-10 codes.
CREATE TABLE tbCoICD (
    ICDCode VARCHAR(10) COLLATE TSQL NOT NULL PRIMARY KEY,
    Description VARCHAR(200) COLLATE TSQL NOT NULL,
    Sex VARCHAR(1) COLLATE TSQL DEFAULT '',
    AllowAsPrimary VARCHAR(1) COLLATE TSQL DEFAULT 'Y'
);

-- Laboratory profiles: the member exams (ExamID) a profile exam (ProfileID) is made of.
CREATE TABLE tbCoLabProfile (
    ProfileID VARCHAR(10) COLLATE TSQL NOT NULL,
    ExamID VARCHAR(10) COLLATE TSQL NOT NULL,
    PRIMARY KEY (ProfileID, ExamID)
);
CREATE INDEX ixCoLabProfile_Exam ON tbCoLabProfile (ExamID);

-- Dosages of medicine requests: the code the nurse types, its text, and the quantity it gives.
CREATE TABLE tbCoDosage (
    DosageID VARCHAR(8) COLLATE TSQL NOT NULL PRIMARY KEY,
    Dosage VARCHAR(50) COLLATE TSQL NOT NULL,
    Frequency INTEGER,
    Status VARCHAR(1) COLLATE TSQL DEFAULT 'A'
);
CREATE INDEX ixCoDosage_Name ON tbCoDosage (Dosage);
