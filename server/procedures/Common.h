#pragma once

// Helpers shared by the embedded server's procedures: argument checks, the date texts the
// server renders, person names, and the per-workstation scratch tables of the reports.

#include "server/Procedures.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace server::procedures {

// A date argument the procedure cannot do without: refuses the call with a message naming the
// argument when it is empty or not a date.
QDateTime requiredDate(const QVariantList &args, int i, const QString &what);

// The text of a required argument, trimmed; refuses the call when it is empty.
QString requiredText(const QVariantList &args, int i, const QString &what);

// "yyyy-MM-dd hh:mm:ss.zzz" of the first and the last millisecond of the day of `moment`.
QString dayStart(const QDateTime &moment);
QDateTime dayEnd(const QDateTime &moment);

// convert(varchar(10), d, 101) + substring(convert(varchar(19), d, 100), 12, 8):
// "03/15/2024  2:05PM". Empty text for an invalid date.
QString listDateText(const QDateTime &moment);

// "hh:mm AM" of a moment, empty for an invalid one.
QString timeText(const QDateTime &moment);

// LIKE pattern, escaped with a backslash (ESCAPE '\' in the statement), matching the text as a
// prefix with the text's own wildcards taken literally.
QString prefixPattern(const QString &text);

// "LAST, FIRST MIDDLE" with each part trimmed and the missing parts left out.
QString personName(const QString &last, const QString &first, const QString &middle);

// SQL (SQLite) expression of the same name built from three column expressions.
QString personNameSql(const QString &last, const QString &first, const QString &middle);

// Creates a scratch table of the Reports database when it is not there yet. `columns` is the
// column list of CREATE TABLE. Each report procedure keeps its rows per workstation (HostName)
// so that two stations preparing the same report do not mix their rows.
void ensureReportTable(ProcedureContext &ctx, const QString &table, const QString &columns);

} // namespace server::procedures
