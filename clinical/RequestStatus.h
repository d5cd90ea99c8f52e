#pragma once

// The "Request Status" tab's cancelling of a pending request.

#include <QString>
#include <QStringList>

namespace db { class Connection; }

namespace clinical {

// Cancels one pending request (STATION..sp_Nurse_Revoke_Request) for the logged-in employee, in
// a transaction with its audit row. Only the request of that number changes; an empty number or
// a request no longer pending is refused (db::DbError, nothing written).
void cancelRequest(db::Connection &connection, const QString &hospNum, const QString &idNum, const QString &requestNum);

} // namespace clinical
