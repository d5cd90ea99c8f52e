-- Clinical_Area: request counters of the endoscopy and pulmonary units.
-- Run once when the database file is created, with the file opened as main.

-- The endoscopy request counter: one row.
CREATE TABLE tbEndoSlip (
    requestnum INTEGER NOT NULL DEFAULT 0
);
INSERT INTO tbEndoSlip (requestnum) VALUES (1);

-- The pulmonary request counter: one row.
CREATE TABLE tbPulmoSlip (
    RequestNum INTEGER NOT NULL DEFAULT 0
);
INSERT INTO tbPulmoSlip (RequestNum) VALUES (1)
