// Scalar server functions of Patient_Data, called in statements as
// Patient_Data.dbo.fn_GetEmployeeName(...) and the like.

#include "server/procedures/Common.h"
#include "server/procedures/Registration.h"

namespace server::procedures {

namespace {

QString textOf(const QVariant &v)
{
    return v.isNull() ? QString() : v.toString();
}

// The employee's name "LAST, FIRST MIDDLE": from the employee master, else from the password
// table; null for an unknown employee.
QVariant employeeName(ProcedureContext &ctx, const QVariantList &a)
{
    if (args::isNull(a, 0))
        return {};
    const QString id = args::text(a, 0).trimmed();
    if (id.isEmpty())
        return {};
    ResultSet rs = ctx.query(QStringLiteral("SELECT LastName, FirstName, MiddleName FROM tbPasswordMaster "
                                            "WHERE EmployeeID = ?1 LIMIT 1"),
                             {id});
    if (rs.rows.isEmpty())
        rs = ctx.query(QStringLiteral("SELECT LastName, FirstName, '' FROM tbPasswordMain "
                                      "WHERE EmployeeID = ?1 LIMIT 1"),
                       {id});
    if (rs.rows.isEmpty())
        return {};
    const QVariantList &r = rs.rows.first();
    return personName(textOf(r.value(0)), textOf(r.value(1)), textOf(r.value(2)));
}

// fn_WithCompleteVitalSigns: "1" when the visit has a reading with blood pressure, temperature,
// pulse rate and respiratory rate all taken; "0" otherwise (no reading, or every reading lacks
// one of them). Defined as a query in registerFunctions().

// The doctor's display name "LAST, FIRST MIDDLE"; null for an unknown doctor.
QVariant doctorName(ProcedureContext &ctx, const QVariantList &a)
{
    const QString id = args::text(a, 0).trimmed();
    if (id.isEmpty())
        return {};
    const ResultSet rs = ctx.query(QStringLiteral("SELECT LastName, FirstName, MiddleName FROM tbCoDoctor "
                                                  "WHERE DoctorID = ?1 LIMIT 1"),
                                   {id});
    if (rs.rows.isEmpty())
        return {};
    const QVariantList &r = rs.rows.first();
    return personName(textOf(r.value(0)), textOf(r.value(1)), textOf(r.value(2)));
}

} // namespace

void registerFunctions()
{
    QList<ServerFunction> &functions = serverFunctions();
    functions.append({QStringLiteral("fn_getemployeename"), 1, employeeName});
    // Called once per row of the out-patient list: a query of its own, run without Qt values.
    functions.append({QStringLiteral("fn_withcompletevitalsigns"), 1, nullptr,
                      QStringLiteral("SELECT CASE WHEN EXISTS (SELECT 1 FROM tbNurseVitalSigns WHERE Idnum = trim(?1) "
                                     "AND trim(ifnull(BP,'')) NOT IN ('', '/') AND trim(ifnull(Temperature,'')) <> '' "
                                     "AND trim(ifnull(PulseRate,'')) <> '' AND trim(ifnull(RespRate,'')) <> '') "
                                     "THEN '1' ELSE '0' END")});
    functions.append({QStringLiteral("fn_getdrname"), 1, doctorName});
}

} // namespace server::procedures
