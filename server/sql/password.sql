-- Password: the suite's users. Shared with the other programs of the suite.
-- Run once when the database file is created, with the file opened as main.

-- Log-in record: Password holds the enciphered text. DepartmentID lives only in tbPasswordMaster.
CREATE TABLE tbPasswordMain (
    EmployeeID VARCHAR(20) COLLATE TSQL NOT NULL PRIMARY KEY,
    Password VARCHAR(100) COLLATE TSQL,
    LastName VARCHAR(50) COLLATE TSQL,
    FirstName VARCHAR(50) COLLATE TSQL,
    MiddleName VARCHAR(50) COLLATE TSQL,
    Status VARCHAR(1) COLLATE TSQL DEFAULT 'A'
);
CREATE INDEX ixPasswordMain_Name ON tbPasswordMain (LastName, FirstName);

-- Employee record with the department ("00" ward nurses, "18" out-patient department).
CREATE TABLE tbPasswordMaster (
    EmployeeID VARCHAR(20) COLLATE TSQL NOT NULL PRIMARY KEY,
    LastName VARCHAR(50) COLLATE TSQL,
    FirstName VARCHAR(50) COLLATE TSQL,
    MiddleName VARCHAR(50) COLLATE TSQL,
    DepartmentID VARCHAR(5) COLLATE TSQL,
    Position VARCHAR(50) COLLATE TSQL
);
CREATE INDEX ixPasswordMaster_Department ON tbPasswordMaster (DepartmentID)
