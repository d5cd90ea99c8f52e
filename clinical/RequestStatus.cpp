/*
 * Cancels one pending request and describes the status tab's reports. cancelRequest runs the
 * revoke procedure, refuses the result when nothing was revoked, writes the audit row and commits,
 * all in one transaction. statusReportCall maps each report to its file, its parameters and, for
 * some reports, a procedure that fills the report's rows; prepareStatusReport runs that procedure
 * before the report is prepared.
 */
#include "clinical/RequestStatus.h"

#include "core/Audit.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "db/Error.h"
#include "db/Transaction.h"

#include <QVariantMap>

namespace clinical {

void cancelRequest(db::Connection &connection, const QString &hospNum, const QString &idNum, const QString &requestNum)
{
    const QString number = requestNum.trimmed();
    db::Transaction transaction(connection);
    db::Recordset revoked = connection.callProcedure(QStringLiteral("STATION..sp_Nurse_Revoke_Request"),
                                                     {number, core::session().EmployeeCode.trimmed()});
    // The procedure's first field is read as a number; no row or 0 means nothing was revoked. The
    // throw comes before the audit and the commit, so neither happens.
    if (revoked.eof() || revoked.field(0).toInt() == 0)
        throw db::DbError({50000, QStringLiteral("Request %1 is no longer pending.").arg(number), QStringLiteral("Connection"),
                           QStringLiteral("STATION..sp_Nurse_Revoke_Request")});
    // The audit records RecordStatus going from " " to "R".
    core::audit(connection, QStringLiteral("Request cancelled"), QStringLiteral("Station..tbNurseLogBook"), number,
                {{QStringLiteral("RecordStatus"), QStringLiteral(" ")}}, {{QStringLiteral("RecordStatus"), QStringLiteral("R")}},
                {hospNum.trimmed(), idNum.trimmed()});
    transaction.commit();
}

StatusReportCall statusReportCall(StatusReport report, const QString &idNum, const QDateTime &serverTime,
                                  const QString &stationName, const QString &company, const QString &address)
{
    // Every report is run for the "OPD" station.
    const QString station = QStringLiteral("OPD");
    StatusReportCall call;
    switch (report) {
    case StatusReport::DietList:
        call.file = QStringLiteral("Diet_List.Rpt");
        call.values = {station, company, address, stationName + QStringLiteral(" - Diet List")};
        call.caption = QStringLiteral("Diet List");
        break;
    case StatusReport::Census:
        call.procedure = QStringLiteral("PATIENT_DATA..sp_Adm_CensusByStation");
        // The census procedure gets the day as yyyy/MM/dd, while the report's parameter shows it
        // as MM/dd/yyyy.
        call.procedureArgs = {serverTime.toString(QStringLiteral("yyyy/MM/dd")), station};
        call.file = QStringLiteral("CensusByStation_PSH.rpt");
        call.values = {serverTime.toString(QStringLiteral("MM/dd/yyyy"))};
        call.caption = QStringLiteral("Census Report by Station");
        break;
    case StatusReport::DischargesForTheDay:
        call.procedure = QStringLiteral("STATION..Nurse_dischargeList");
        call.procedureArgs = {station, serverTime.toString(QStringLiteral("MM/dd/yyyy"))};
        call.file = QStringLiteral("NurseDischargeReport.rpt");
        call.values = {stationName, company, address};
        call.caption = QStringLiteral("Discharged List");
        break;
    // The posted-medicines and posted-supplies reports have no procedure and leave the caption
    // empty.
    case StatusReport::PostedMedicines:
        call.file = QStringLiteral("Posted Medicines.RPT");
        call.values = {idNum.trimmed()};
        break;
    case StatusReport::PostedSupplies:
        call.file = QStringLiteral("Posted Supplies.RPT");
        call.values = {idNum.trimmed()};
        break;
    }
    return call;
}

void prepareStatusReport(db::Connection &connection, const StatusReportCall &call)
{
    // An empty procedure means the report reads its rows without preparation, so nothing runs.
    if (!call.procedure.isEmpty())
        connection.callProcedure(call.procedure, call.procedureArgs);
}

} // namespace clinical
