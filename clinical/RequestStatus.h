#pragma once

// The "Request Status" tab's cancelling of a pending request, and its reports.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace db { class Connection; }

namespace clinical {

// Cancels one pending request (STATION..sp_Nurse_Revoke_Request) for the logged-in employee, in
// a transaction with its audit row. Only the request of that number changes; an empty number or
// a request no longer pending is refused (db::DbError, nothing written).
void cancelRequest(db::Connection &connection, const QString &hospNum, const QString &idNum, const QString &requestNum);

// The reports of the tab's labels besides the request lists.
enum class StatusReport { DietList, Census, DischargesForTheDay, PostedMedicines, PostedSupplies };

struct StatusReportCall {
    QString procedure;          // run first to prepare the report's rows ("" none)
    QVariantList procedureArgs;
    QString file;
    QVariantList values;        // the report's parameters, in order
    QString caption;
};

// What a label runs: the station's diet list and the day's census and discharges (the day of
// `serverTime`, the server time the window last read), or the medicines and supplies posted to
// the visit `idNum`.
StatusReportCall statusReportCall(StatusReport report, const QString &idNum, const QDateTime &serverTime,
                                  const QString &stationName, const QString &company, const QString &address);
// Runs the call's procedure, when it has one, on `connection`. Throws db::DbError.
void prepareStatusReport(db::Connection &connection, const StatusReportCall &call);

} // namespace clinical
