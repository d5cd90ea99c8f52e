#pragma once

// The audit trail: one row per audited change in Patient_Data..tbAuditTrail, written in the
// transaction of the change, each row chained to the one before by a SHA-256 hash.
// docs/audit.md describes the table, the chain and what is audited.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>

namespace db {

class Connection;

struct AuditEntry {
    QString userId;        // who (the logged-in employee; for a log-on, the id as typed)
    QString workstation;   // the workstation's name
    QString action;        // "Log-on", "Registration edited", "Charge saved", …
    QString table;         // the changed table, "Patient_Data..tbMaster"
    QString key;           // the changed row's key
    QString hospNum;       // the patient, when the change concerns one
    QString idNum;         // the visit, when the change concerns one
    QVariantMap before;    // the values before the change (empty for a new row)
    QVariantMap after;     // the values after it (empty for a removed row)
};

// The fields that differ between `before` and `after` as JSON text, keys sorted:
// {"Field":[before, after], …}; a field missing on one side is null there. Empty text when
// nothing differs.
QString auditChanges(const QVariantMap &before, const QVariantMap &after);

// A stored row, as the chain hashes it.
struct AuditRow {
    qint64 id = 0;
    QDateTime date;
    QString userId, workstation, action, table, key, hospNum, idNum, changes;
    QString prevHash, rowHash;
};

// The SHA-256 (hex) of a row's content and the previous row's hash.
QString auditRowHash(const AuditRow &row);

// Writes one audit row inside the connection's transaction (or one of its own when none is
// open): draws the row's place from the chain's head, takes the server's time (whole seconds),
// hashes the row with the previous one and moves the head. Returns the row written. Throws
// db::DbError when the row cannot be written: the caller's change must then roll back.
AuditRow writeAudit(Connection &connection, const AuditEntry &entry);

// The result of walking the chain.
struct AuditVerification {
    bool ok = true;
    qint64 rows = 0;          // rows read
    qint64 brokenId = 0;      // the first row found altered, missing or out of place (0: none)
    QString problem;          // what is wrong, for people
    QString headHash;         // the last row's hash, to note down outside the database
};

// Reads the whole trail in order and checks every row's hash, its link to the previous row, that
// no place is missing and that the head names the last row. Throws db::DbError.
AuditVerification verifyAuditTrail(Connection &connection);

} // namespace db
