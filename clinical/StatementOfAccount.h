#pragma once

// The patient's statement of account (the "Patient Ledger"): its heading and hospital bill read
// from the server, then the report prepared on the BILLING database with its two sub-reports.

#include <QString>
#include <QVariantList>

namespace db { class Connection; }

namespace clinical {

inline const QString kStatementOfAccountReport = QStringLiteral("\\Reports\\StatementOfAccountPatientsLedgerByDepartment.rpt");

struct StatementValues {
    QVariantList report;         // the 16 values of the main report
    QVariantList hospitalBill;   // "HospitalBill": admission number
    QVariantList medicalFee;     // "MedicalFee": admission number, hospital bill
};

// Reads HEMODIALYSIS..sp_Hemo_PatientInfoForSOA and BILLING..sp_OPD_ComputeHospitalBill and
// builds the values. Throws db::DbError.
StatementValues statementValues(db::Connection &connection, const QString &hospNum, const QString &idNum,
                                const QString &hospitalAddress, const QString &employeeName);

// Prepares the report and its sub-reports as the current report (reports::ReportError,
// db::DbError on failure); the caller shows it with the caption "Patient Ledger".
void prepareStatementOfAccount(db::Connection &connection, const QString &hospNum, const QString &idNum,
                               const QString &hospitalAddress, const QString &employeeName);

} // namespace clinical
