#pragma once

// What the audit-trail window lists: the rows of Patient_Data..tbAuditTrail by date range, user
// and patient, newest first, and the changes of a row as lines for people.

#include "db/Recordset.h"

#include <QDate>
#include <QString>

namespace db { class Connection; }

namespace users {

struct AuditFilter {
    QDate from;          // first day (invalid: open)
    QDate to;            // last day (invalid: open)
    QString userId;      // empty: every user
    QString hospNum;     // empty: every patient
};

// The most rows one search lists.
constexpr int AuditSearchLimit = 5000;

// "Date", "User", "Workstation", "Action", "Table", "Key", "Hospital #", "Admission#", "Changes"
// of the rows that match, newest first, at most AuditSearchLimit. Every value is bound. Throws
// db::DbError.
db::Recordset searchAuditTrail(db::Connection &connection, const AuditFilter &filter);

// A row's changes (the JSON text of the trail) as "Field: before -> after" lines; "(blank)" for
// an empty or missing value. The text itself when it is not the trail's JSON.
QString auditChangesText(const QString &changes);

} // namespace users
