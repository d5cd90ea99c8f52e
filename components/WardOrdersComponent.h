#pragma once

// The built-in nurse-activity request service (WardActivity.clsOrders): the status of a visit's
// requests, read from the nurse log book and the departments' communication file.

#include "components/Components.h"

namespace components {

// The request kinds GetRequests answers.
namespace requestkinds {
inline const QString Processed = QStringLiteral("1");   // the department has taken the request
inline const QString Pending = QStringLiteral("2");     // not taken yet
inline const QString WithResults = QStringLiteral("3"); // taken and its result is out
}

// The requests of a visit of one kind, oldest first, with the fields "ITEM DESCRIPTION", "QTY",
// "DEPT", "Request Date/Time", "Code", "REQUESTED BY", "PROCESS DATE/TIME", "PROCESSED BY",
// "RESULT DATE/TIME", "RESULT BY", "Remarks", "RequestNum". A log-book row whose RecordStatus is
// blank (or null) is pending, 'R' a request taken back, anything else processed; a processed
// request has its result when the communication file holds a result date for it. An unknown
// kind throws ComponentError; a failing statement throws db::DbError.
db::Recordset wardRequests(db::Connection &connection, const QString &admissionNumber, const QString &kind);

// The three kinds at once, from one read of the visit's requests: the same rows, in the same
// order and with the same fields, as three calls of wardRequests.
struct WardRequestsByKind {
    db::Recordset processed, pending, withResults;
};
WardRequestsByKind wardRequestsByKind(db::Connection &connection, const QString &admissionNumber);

class BuiltinWardOrders : public WardOrders {
public:
    // Reads on `connection`, or without one on the station's shared connection (the connection
    // text names it and is not opened again).
    explicit BuiltinWardOrders(db::Connection *connection = nullptr) : connection_(connection) {}
    db::Recordset GetRequests(const QString &connectionText, const QString &admissionNumber, const QString &kind) override;
    WardRequestsByKind GetRequestsByKind(const QString &connectionText, const QString &admissionNumber);

private:
    db::Connection &connection();
    db::Connection *connection_;
};

} // namespace components
