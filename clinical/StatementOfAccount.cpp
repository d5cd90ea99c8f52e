/*
 * Builds the statement of account from two server procedures and prepares it on BILLING.
 * statementValues reads the patient's heading and the hospital bill, then lays them out as the
 * main report's 16 values and the two sub-reports' values. prepareStatementOfAccount prepares the
 * main report first and then each sub-report from those lists.
 */
#include "clinical/StatementOfAccount.h"

#include "db/Connection.h"
#include "db/Recordset.h"
#include "reports/ReportRunner.h"

namespace clinical {

namespace {
// A null field gives an empty string. A valid date-time is formatted MM/dd/yyyy, and anything else
// is passed on as trimmed text.
QString dateOf(const db::Recordset &rs, const QString &name)
{
    const db::Field f = rs.field(name);
    if (f.isNull())
        return {};
    const QDateTime t = f.toDateTime();
    return t.isValid() ? t.toString(QStringLiteral("MM/dd/yyyy")) : f.toString().trimmed();
}
} // namespace

StatementValues statementValues(db::Connection &connection, const QString &hospNum, const QString &idNum,
                                const QString &hospitalAddress, const QString &employeeName)
{
    const QString id = idNum.trimmed();
    db::Recordset info = connection.callProcedure(QStringLiteral("HEMODIALYSIS..sp_Hemo_PatientInfoForSOA"),
                                                  {hospNum.trimmed(), id});
    db::Recordset bill = connection.callProcedure(QStringLiteral("BILLING..sp_OPD_ComputeHospitalBill"), {id});
    // A missing row or a null HospitalBill gives "0", so the medical-fee sub-report always
    // receives a value.
    const QString hospitalBill = bill.eof() || bill.field(QStringLiteral("HospitalBill")).isNull()
                                     ? QStringLiteral("0")
                                     : bill.field(QStringLiteral("HospitalBill")).toString();
    // With no patient row, every heading field comes out empty instead of failing.
    auto text = [&info](const char *name) {
        return info.eof() ? QString() : info.field(QString::fromLatin1(name)).toString().trimmed();
    };
    StatementValues v;
    // The 16 values are positional and must follow the main report's parameter order. The two
    // address lines are joined and trimmed, so a blank second line leaves no trailing space.
    v.report = {id,
                hospitalAddress,
                text("PatientName"),
                (text("Address1") + QLatin1Char(' ') + text("Address2")).trimmed(),
                text("AccountNum"),
                text("Company"),
                text("HospNum"),
                info.eof() ? QString() : dateOf(info, QStringLiteral("AdmDate")),
                info.eof() ? QString() : dateOf(info, QStringLiteral("DcrDate")),
                text("RoomID"),
                text("RoomRate"),
                text("AdmTime"),
                text("DcrTime"),
                QString(),
                QString(),
                employeeName};
    v.hospitalBill = {id};
    v.medicalFee = {id, hospitalBill};
    return v;
}

void prepareStatementOfAccount(db::Connection &connection, const QString &hospNum, const QString &idNum,
                               const QString &hospitalAddress, const QString &employeeName)
{
    const StatementValues v = statementValues(connection, hospNum, idNum, hospitalAddress, employeeName);
    // The main report is prepared before its sub-reports, which are attached by name.
    reports::PrepareReportOnDatabase(kStatementOfAccountReport, QStringLiteral("BILLING"), v.report);
    reports::PrepareSubreportOnDatabase(QStringLiteral("HospitalBill"), QStringLiteral("BILLING"), v.hospitalBill);
    reports::PrepareSubreportOnDatabase(QStringLiteral("MedicalFee"), QStringLiteral("BILLING"), v.medicalFee);
}

} // namespace clinical
