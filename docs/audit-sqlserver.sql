-- The station's audit trail and log-on failures on the hospital's SQL Server (Patient_Data).
-- Run once, as the database's owner, before the station is started on the server: without
-- these tables every audited save is rolled back and every log-on is refused with a message
-- naming the missing table (an audit row is never skipped). docs/audit.md describes them.

USE Patient_Data;
GO

IF OBJECT_ID(N'dbo.tbAuditTrail', N'U') IS NULL
BEGIN
    CREATE TABLE dbo.tbAuditTrail (
        AuditID BIGINT NOT NULL CONSTRAINT PK_tbAuditTrail PRIMARY KEY,
        AuditDate DATETIME NOT NULL,
        UserID NVARCHAR(50) NOT NULL,
        Workstation NVARCHAR(100) NOT NULL,
        Action NVARCHAR(60) NOT NULL,
        TableName NVARCHAR(128) NOT NULL,
        RecordKey NVARCHAR(200) NOT NULL,
        HospNum NVARCHAR(15) NULL,
        IDNum NVARCHAR(15) NULL,
        Changes NVARCHAR(MAX) NULL,
        PrevHash VARCHAR(64) NOT NULL,
        RowHash VARCHAR(64) NOT NULL
    );
    CREATE INDEX ixAuditTrail_Date ON dbo.tbAuditTrail (AuditDate);
    CREATE INDEX ixAuditTrail_User ON dbo.tbAuditTrail (UserID);
    CREATE INDEX ixAuditTrail_HospNum ON dbo.tbAuditTrail (HospNum);
END
GO

IF OBJECT_ID(N'dbo.tbAuditChain', N'U') IS NULL
BEGIN
    CREATE TABLE dbo.tbAuditChain (
        ChainID INT NOT NULL CONSTRAINT PK_tbAuditChain PRIMARY KEY,
        LastSeq BIGINT NOT NULL CONSTRAINT DF_tbAuditChain_LastSeq DEFAULT 0,
        LastHash VARCHAR(64) NOT NULL CONSTRAINT DF_tbAuditChain_LastHash DEFAULT ''
    );
    INSERT INTO dbo.tbAuditChain (ChainID, LastSeq, LastHash) VALUES (1, 0, '');
END
GO

IF OBJECT_ID(N'dbo.tbLogonFailure', N'U') IS NULL
BEGIN
    CREATE TABLE dbo.tbLogonFailure (
        FailureID INT IDENTITY(1, 1) NOT NULL CONSTRAINT PK_tbLogonFailure PRIMARY KEY,
        EmployeeID NVARCHAR(50) NOT NULL,
        FailDate DATETIME NOT NULL,
        Workstation NVARCHAR(100) NULL
    );
    CREATE INDEX ixLogonFailure_Employee ON dbo.tbLogonFailure (EmployeeID, FailDate);
END
GO

-- The stations' login (replace ClinoraStation with the site's) writes the trail and moves its
-- head, and may never change or remove a written row:
-- GRANT SELECT, INSERT ON dbo.tbAuditTrail TO ClinoraStation;
-- DENY UPDATE, DELETE ON dbo.tbAuditTrail TO ClinoraStation;
-- GRANT SELECT, UPDATE ON dbo.tbAuditChain TO ClinoraStation;
-- GRANT SELECT, INSERT, DELETE ON dbo.tbLogonFailure TO ClinoraStation;
