/*
 * Builds one audit entry from the caller's action, table, key, before and after values and
 * patient, stamps it with an employee id and this machine's host name, and hands it to
 * db::writeAudit. audit takes the id from the session, while auditAs takes it from its caller.
 */
#include "core/Audit.h"

#include "core/Session.h"

#include <QSysInfo>

namespace core {

QString workstationName()
{
    const QString name = QSysInfo::machineHostName();
    // An empty host name is recorded as "(unknown)", so the column is never blank.
    return name.isEmpty() ? QStringLiteral("(unknown)") : name;
}

db::AuditRow auditAs(db::Connection &connection, const QString &userId, const QString &action, const QString &table,
                     const QString &key, const QVariantMap &before, const QVariantMap &after,
                     const AuditPatient &patient)
{
    db::AuditEntry entry;
    // A blank or all-space id such as "  " is recorded as "?", so every row names someone.
    entry.userId = userId.trimmed().isEmpty() ? QStringLiteral("?") : userId.trimmed();
    entry.workstation = workstationName();
    entry.action = action;
    entry.table = table;
    entry.key = key;
    entry.hospNum = patient.hospNum;
    entry.idNum = patient.idNum;
    entry.before = before;
    entry.after = after;
    return db::writeAudit(connection, entry);
}

db::AuditRow audit(db::Connection &connection, const QString &action, const QString &table, const QString &key,
                   const QVariantMap &before, const QVariantMap &after, const AuditPatient &patient)
{
    return auditAs(connection, session().EmployeeCode, action, table, key, before, after, patient);
}

} // namespace core
