-- Patient_Data: the audit trail and the log-on failures. Added to every store: made with the
-- other databases in a new store, and on opening a store made before these tables existed.
-- docs/audit.md gives the production server's script (docs/audit-sqlserver.sql).

-- One row per audited change, chained: RowHash is the SHA-256 of the row's content and of the
-- previous row's hash (PrevHash). AuditID is the row's place in the chain, drawn from
-- tbAuditChain inside the writing transaction.
CREATE TABLE IF NOT EXISTS tbAuditTrail (
    AuditID INTEGER NOT NULL PRIMARY KEY,
    AuditDate DATETIME NOT NULL,
    UserID VARCHAR(50) COLLATE TSQL NOT NULL,
    Workstation VARCHAR(100) COLLATE TSQL NOT NULL,
    Action VARCHAR(60) COLLATE TSQL NOT NULL,
    TableName VARCHAR(128) COLLATE TSQL NOT NULL,
    RecordKey VARCHAR(200) COLLATE TSQL NOT NULL,
    HospNum VARCHAR(15) COLLATE TSQL,
    IDNum VARCHAR(15) COLLATE TSQL,
    Changes TEXT,
    PrevHash VARCHAR(64) COLLATE TSQL NOT NULL,
    RowHash VARCHAR(64) COLLATE TSQL NOT NULL
);
CREATE INDEX IF NOT EXISTS ixAuditTrail_Date ON tbAuditTrail (AuditDate);
CREATE INDEX IF NOT EXISTS ixAuditTrail_User ON tbAuditTrail (UserID);
CREATE INDEX IF NOT EXISTS ixAuditTrail_HospNum ON tbAuditTrail (HospNum);

-- The head of the chain: the last row's place and hash. One row (ChainID 1).
CREATE TABLE IF NOT EXISTS tbAuditChain (
    ChainID INTEGER NOT NULL PRIMARY KEY,
    LastSeq INTEGER NOT NULL DEFAULT 0,
    LastHash VARCHAR(64) COLLATE TSQL NOT NULL DEFAULT ''
);
INSERT OR IGNORE INTO tbAuditChain (ChainID, LastSeq, LastHash) VALUES (1, 0, '');

-- Failed log-ons by employee id as typed (upper case), with the server's time: every station
-- on the database throttles from the same rows.
CREATE TABLE IF NOT EXISTS tbLogonFailure (
    FailureID INTEGER PRIMARY KEY AUTOINCREMENT,
    EmployeeID VARCHAR(50) COLLATE TSQL NOT NULL,
    FailDate DATETIME NOT NULL,
    Workstation VARCHAR(100) COLLATE TSQL
);
CREATE INDEX IF NOT EXISTS ixLogonFailure_Employee ON tbLogonFailure (EmployeeID, FailDate)
