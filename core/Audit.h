#pragma once

// The station's audit service: every audited save calls it inside its own transaction, so that
// the change and its audit row are committed together or not at all.
//
//     core::audit(connection, "Charge saved", "Billing..tbBillOPDailyOut", slip, before, after, {hospNum, idNum});
//
// docs/audit.md lists what is audited and how the trail is verified.

#include "db/AuditTrail.h"

#include <QString>
#include <QVariantMap>

namespace db { class Connection; }

namespace core {

// The patient and visit an audited change concerns (either may be empty).
struct AuditPatient {
    QString hospNum;
    QString idNum;
};

// Writes one audit row for the logged-in employee (core::session().EmployeeCode) at this
// workstation: `action` done on `table`'s row `key`, with the fields of `before` and `after`
// that differ. Joins the connection's open transaction (else runs in one of its own). Throws
// db::DbError when the row cannot be written; the caller's change must then roll back.
db::AuditRow audit(db::Connection &connection, const QString &action, const QString &table, const QString &key,
                   const QVariantMap &before = {}, const QVariantMap &after = {}, const AuditPatient &patient = {});

// The same for a given employee id (a log-on, where nobody is logged in yet).
db::AuditRow auditAs(db::Connection &connection, const QString &userId, const QString &action, const QString &table,
                     const QString &key, const QVariantMap &before = {}, const QVariantMap &after = {},
                     const AuditPatient &patient = {});

// This workstation's name, as audit rows and log-on failures record it.
QString workstationName();

} // namespace core
