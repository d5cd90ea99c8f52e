/*
 * Builds the audit-trail search as one SELECT whose WHERE clause grows by one bound condition for
 * each filled filter. It also turns a row's JSON changes text into readable lines;
 * searchAuditTrail feeds the audit window's grid and auditChangesText feeds its changes box.
 */
#include "users/AuditTrailQuery.h"

#include "db/Connection.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace users {

db::Recordset searchAuditTrail(db::Connection &connection, const AuditFilter &filter)
{
    // Starting from an always-true condition lets every filter append " AND ..." without tracking
    // whether it is the first.
    QString where = QStringLiteral(" WHERE 1 = 1");
    // Values are appended in the same order as their ? placeholders, which the binding relies on.
    db::Params params;
    if (filter.from.isValid()) {
        where += QStringLiteral(" AND AuditDate >= ?");
        params << QDateTime(filter.from, QTime(0, 0));
    }
    if (filter.to.isValid()) {
        where += QStringLiteral(" AND AuditDate < ?");
        // The day after the last day, compared with <, takes in the whole last day: a To of 5 Mar
        // gives AuditDate < 6 Mar 00:00.
        params << QDateTime(filter.to.addDays(1), QTime(0, 0));
    }
    if (!filter.userId.trimmed().isEmpty()) {
        where += QStringLiteral(" AND UserID = ?");
        params << filter.userId.trimmed();
    }
    if (!filter.hospNum.trimmed().isEmpty()) {
        where += QStringLiteral(" AND HospNum = ?");
        params << filter.hospNum.trimmed();
    }
    return connection.openRecordset(
        QStringLiteral("SELECT TOP %1 AuditDate AS [Date], UserID AS [User], Workstation, Action, TableName AS [Table], "
                       "RecordKey AS [Key], HospNum AS [Hospital #], IDNum AS [Admission#], Changes "
                       "FROM Patient_Data..tbAuditTrail").arg(AuditSearchLimit)
            + where + QStringLiteral(" ORDER BY AuditID DESC"),
        params);
}

QString auditChangesText(const QString &changes)
{
    if (changes.trimmed().isEmpty())
        return {};
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(changes.toUtf8(), &error);
    // Text that is not valid JSON, or JSON that is not an object, comes back unchanged.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return changes;
    auto shown = [](const QJsonValue &v) {
        const QString text = v.isNull() || v.isUndefined() ? QString() : v.toVariant().toString();
        return text.isEmpty() ? QStringLiteral("(blank)") : text;
    };
    QStringList lines;
    const QJsonObject object = doc.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        // Each value is read as a [before, after] array; a missing element or a non-array value
        // gives undefined entries, shown as "(blank)". For example, {"Status":["False","True"]}
        // gives "Status: False -> True".
        const QJsonArray pair = it.value().toArray();
        lines << QStringLiteral("%1: %2 -> %3").arg(it.key(), shown(pair.at(0)), shown(pair.at(1)));
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace users
