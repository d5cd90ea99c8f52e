/*
 * Lists and prices the items of departments that have no pick list of their own, reading the
 * other-revenue table and the rate procedures.
 */
#include "clinical/OtherDepartment.h"

#include "db/Connection.h"
#include "db/Money.h"
#include "db/Recordset.h"

namespace clinical {

bool isOtherRevenueDepartment(const QString &department)
{
    // The code is trimmed and upper-cased before the look-up, so "xr " finds XR's list and gives
    // false. Any code without a list gives true, and a blank code gives false.
    return !department.trimmed().isEmpty() && pickListName(department.trimmed().toUpper()).isEmpty();
}

QList<CatalogueEntry> otherDepartmentExams(db::Connection &connection, const QString &department)
{
    QList<CatalogueEntry> out;
    db::Recordset rs = connection.openRecordset(
        QStringLiteral("SELECT otherRevenueid AS Code, otherRevenue AS Description FROM build_file..tbcootherrevenue "
                       "WHERE othersectionid = ? AND Status = 'A'"),
        {department.trimmed()});
    for (; !rs.eof(); rs.moveNext()) {
        CatalogueEntry e;
        e.code = rs.field(0).toString().trimmed();
        e.description = rs.field(1).toString().trimmed();
        e.department = department.trimmed();
        e.text = e.code + QStringLiteral(" - ") + e.description;
        out.append(e);
    }
    return out;
}

QString otherDepartmentAmount(db::Connection &connection, const ExamPricing &pricing, const QString &department,
                              const QString &code)
{
    // For a veterans' account the VA rate is used, and a missing row gives a default Money's text.
    // Otherwise a missing room-class row gives an empty string rather than an amount.
    if (pricing.veteran) {
        db::Recordset r = connection.callProcedure(QStringLiteral("PATIENT_DATA..spAOPD_GetVARate"),
                                                   {pricing.accountNum, department.trimmed(), code.trimmed(), QString()});
        return (r.eof() ? db::Money() : r.field(QStringLiteral("VARate")).toMoney()).toString();
    }
    db::Recordset r = connection.callProcedure(QStringLiteral("Patient_Data..spOPD_GetRoomClassRate"),
                                               {department.trimmed(), code.trimmed()});
    return r.eof() ? QString() : r.field(QStringLiteral("Amount")).toMoney().toString();
}

} // namespace clinical
