/*
 * Three wrappers over one stored procedure, told apart by the mode text bound as its first
 * parameter: "0" lists matching departments, "1" looks up one exact code and "2" counts matches.
 * Each call opens its own recordset and reads it at once.
 */
#include "clinical/DepartmentSearch.h"

#include "db/Connection.h"
#include "db/Recordset.h"

namespace clinical {

namespace {
const QString kProcedure = QStringLiteral("STATION..sp_AOPD_SearchRevenue");
}

QList<DepartmentRow> searchDepartments(db::Connection &connection, const QString &text)
{
    QList<DepartmentRow> out;
    db::Recordset rs = connection.callProcedure(kProcedure, {QStringLiteral("0"), text});
    for (; !rs.eof(); rs.moveNext())
        out.append({rs.field(0).toString().trimmed(), rs.field(1).toString().trimmed()});
    return out;
}

bool findRevenueCode(db::Connection &connection, const QString &code, RevenueCode *out)
{
    db::Recordset rs = connection.callProcedure(kProcedure, {QStringLiteral("1"), code});
    // Zero rows and several rows both count as not found, and `out` is then left untouched.
    if (rs.recordCount() != 1)
        return false;
    // A null `out` only tests whether the code exists.
    if (out) {
        out->revenueId = rs.field(QStringLiteral("RevenueID")).toString().trimmed();
        out->revenue = rs.field(QStringLiteral("Revenue")).toString().trimmed();
        out->withItems = rs.field(QStringLiteral("WithItems")).toString().trimmed();
        out->searchInventory = rs.field(QStringLiteral("SearchInventory")).toBool();
        out->locationId = rs.field(QStringLiteral("LocationID")).toString().trimmed();
    }
    return true;
}

int countDepartments(db::Connection &connection, const QString &text)
{
    db::Recordset rs = connection.callProcedure(kProcedure, {QStringLiteral("2"), text});
    // An answer with no row counts as zero.
    return rs.eof() ? 0 : rs.field(QStringLiteral("recCount")).toInt();
}

} // namespace clinical
