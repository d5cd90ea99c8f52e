-- Reports: per-user work rows that report files read.
-- Run once when the database file is created, with the file opened as main.

-- Charge-slip lines of one user's assessment slip.
CREATE TABLE tbChargeSlip (
    LineID INTEGER PRIMARY KEY AUTOINCREMENT,
    UserID VARCHAR(20) COLLATE TSQL,
    Code VARCHAR(20) COLLATE TSQL,
    Particular VARCHAR(150) COLLATE TSQL,
    Quantity DECIMAL(12,2),
    Price MONEY,
    Amount MONEY
);
CREATE INDEX ixChargeSlip_User ON tbChargeSlip (UserID)
