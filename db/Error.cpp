/*
 * Builds DbError's what() text once, at construction, from its ErrorInfo.
 */
#include "db/Error.h"

namespace db {

namespace {
std::string describe(const ErrorInfo &info)
{
    QString s = info.description;
    // A zero number or an empty statement adds nothing, so only the description may remain.
    if (info.number)
        s += QStringLiteral(" [%1]").arg(info.number);
    if (!info.statement.isEmpty())
        s += QStringLiteral(" in: ") + info.statement;
    return s.toStdString();
}
}

DbError::DbError(ErrorInfo info) : std::runtime_error(describe(info)), info_(std::move(info)) {}

QString DbError::text() const { return QString::fromStdString(what()); }

} // namespace db
