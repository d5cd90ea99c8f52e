-- Inventory: medicines and supplies, stock per location and the stock card.
-- Run once when the database file is created, with the file opened as main.

-- Stock on hand per item and location ("20" pharmacy, "21" central supply).
CREATE TABLE tbinvent (
    ItemID VARCHAR(10) COLLATE TSQL NOT NULL,
    LocationID VARCHAR(5) COLLATE TSQL NOT NULL,
    OnHand DECIMAL(12,2),
    PRIMARY KEY (ItemID, LocationID)
);

-- Item master: medicines (ItemType 'D') and supplies ('S') with their costs and prices.
CREATE TABLE tbInvMaster (
    ItemID VARCHAR(10) COLLATE TSQL NOT NULL PRIMARY KEY,
    ItemName VARCHAR(100) COLLATE TSQL NOT NULL,
    GenericName VARCHAR(100) COLLATE TSQL,
    Unit VARCHAR(15) COLLATE TSQL,
    ItemType VARCHAR(1) COLLATE TSQL,
    RevenueID VARCHAR(3) COLLATE TSQL,
    listCost MONEY,
    AverageCost MONEY,
    SellingPriceIn MONEY,
    SellingPriceOut MONEY,
    Status VARCHAR(1) COLLATE TSQL DEFAULT 'A'
);
CREATE INDEX ixInvMaster_Name ON tbInvMaster (ItemName);
CREATE INDEX ixInvMaster_Generic ON tbInvMaster (GenericName);

-- Stock card: one row per stock movement charged to a visit; negative Amount = reversal.
CREATE TABLE tbInvStockcard (
    SequenceNumber INTEGER PRIMARY KEY AUTOINCREMENT,
    IDNum VARCHAR(15) COLLATE TSQL,
    HospNum VARCHAR(15) COLLATE TSQL,
    ItemID VARCHAR(10) COLLATE TSQL NOT NULL,
    LocationID VARCHAR(5) COLLATE TSQL,
    RevenueID VARCHAR(3) COLLATE TSQL,
    RefNum VARCHAR(20) COLLATE TSQL,
    PackageID VARCHAR(10) COLLATE TSQL,
    Quantity DECIMAL(12,2),
    UnitCost MONEY,
    Amount MONEY,
    DiscountRate DECIMAL(5,2),
    TransDate DATETIME,
    UserID VARCHAR(20) COLLATE TSQL,
    TransType VARCHAR(3) COLLATE TSQL,
    Remarks VARCHAR(200) COLLATE TSQL
);
CREATE INDEX ixInvStockcard_Visit ON tbInvStockcard (IDNum, ItemID, RefNum);
CREATE INDEX ixInvStockcard_Item ON tbInvStockcard (ItemID, LocationID)
;

-- Drug classifications and the generic names medicines are requested by when the hospital
-- prices by generic (tbHospitalInfo.Bygeneric).
CREATE TABLE tbInvClassification (
    ClassificationID VARCHAR(5) COLLATE TSQL NOT NULL PRIMARY KEY,
    ClassificationName VARCHAR(60) COLLATE TSQL NOT NULL
);
CREATE TABLE tbInvGeneric (
    GenericID VARCHAR(10) COLLATE TSQL NOT NULL PRIMARY KEY,
    GenericName VARCHAR(100) COLLATE TSQL NOT NULL,
    ClassificationID VARCHAR(5) COLLATE TSQL,
    Status VARCHAR(1) COLLATE TSQL DEFAULT 'A'
)
