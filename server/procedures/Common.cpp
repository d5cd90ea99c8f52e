/*
 * Helpers shared by the procedures. The argument checks end the call through
 * ProcedureContext::raise with a message naming the argument. The date helpers render list-style
 * texts, and personName and personNameSql build the same "LAST, FIRST MIDDLE" form, in C++ and in
 * SQLite. prefixPattern builds escaped LIKE prefixes, and ensureReportTable prepares
 * per-workstation scratch tables.
 */
#include "server/procedures/Common.h"

#include "server/Clock.h"

#include <QLocale>
#include <QStringList>

namespace server::procedures {

QDateTime requiredDate(const QVariantList &a, int i, const QString &what)
{
    const QString raw = args::text(a, i).trimmed();
    // The empty check runs before parsing, so a blank argument gets the "is required" message
    // rather than the "not a valid date" one.
    if (raw.isEmpty())
        ProcedureContext::raise(QStringLiteral("%1 is required.").arg(what));
    const QDateTime value = args::dateTime(a, i);
    if (!value.isValid())
        ProcedureContext::raise(QStringLiteral("%1 '%2' is not a valid date.").arg(what, raw));
    return value;
}

QString requiredText(const QVariantList &a, int i, const QString &what)
{
    const QString value = args::text(a, i).trimmed();
    if (value.isEmpty())
        ProcedureContext::raise(QStringLiteral("%1 is required.").arg(what));
    return value;
}

QString dayStart(const QDateTime &moment)
{
    return toStorageText(QDateTime(moment.date(), QTime(0, 0)));
}

QDateTime dayEnd(const QDateTime &moment)
{
    return QDateTime(moment.date(), QTime(23, 59, 59, 999));
}

QString listDateText(const QDateTime &moment)
{
    if (!moment.isValid())
        return QString();
    const QLocale c = QLocale::c();
    // Style 100 renders the hour in two places, padded with a blank, and AM/PM without a blank.
    int hour = moment.time().hour() % 12;
    if (hour == 0)
        hour = 12;
    const QString ampm = moment.time().hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
    return c.toString(moment.date(), QStringLiteral("MM/dd/yyyy"))
        + QStringLiteral(" %1:%2%3")
              .arg(hour, 2, 10, QLatin1Char(' '))
              .arg(moment.time().minute(), 2, 10, QLatin1Char('0'))
              .arg(ampm);
}

QString timeText(const QDateTime &moment)
{
    if (!moment.isValid())
        return QString();
    // With AP in the format, hh is the 12-hour hour, so 14:05 renders as "02:05 PM".
    return QLocale::c().toString(moment.time(), QStringLiteral("hh:mm AP"));
}

QString personName(const QString &last, const QString &first, const QString &middle)
{
    const QString l = last.trimmed();
    QStringList given;
    if (!first.trimmed().isEmpty())
        given << first.trimmed();
    if (!middle.trimmed().isEmpty())
        given << middle.trimmed();
    // Each empty part is left out: ("DOE", "", "") gives "DOE", and ("", "JOHN", "") gives "JOHN".
    if (l.isEmpty())
        return given.join(QLatin1Char(' '));
    if (given.isEmpty())
        return l;
    return l + QStringLiteral(", ") + given.join(QLatin1Char(' '));
}

QString personNameSql(const QString &last, const QString &first, const QString &middle)
{
    // trim() of each part; the separators only between parts that are there.
    const QString l = QStringLiteral("trim(ifnull(%1,''))").arg(last);
    const QString f = QStringLiteral("trim(ifnull(%1,''))").arg(first);
    const QString m = QStringLiteral("trim(ifnull(%1,''))").arg(middle);
    // The outer trim drops the blank when the first or middle part is empty, and gives '' when
    // both are.
    const QString given = QStringLiteral("trim(%1 || ' ' || %2)").arg(f, m);
    return QStringLiteral("(CASE WHEN %1 = '' THEN %2 WHEN %2 = '' THEN %1 ELSE %1 || ', ' || %2 END)")
        .arg(l, given);
}

void ensureReportTable(ProcedureContext &ctx, const QString &table, const QString &columns)
{
    ctx.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2)").arg(table, columns));
    // The index covers HostName because each workstation's rows are kept apart by that column.
    ctx.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS ix_%1_host ON %1 (HostName)").arg(table));
}

QString prefixPattern(const QString &text)
{
    QString escaped = text;
    // Backslashes are doubled first so the escapes added next are not doubled again: "5%_x"
    // becomes "5\%\_x%".
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    escaped.replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return escaped + QLatin1Char('%');
}

} // namespace server::procedures
