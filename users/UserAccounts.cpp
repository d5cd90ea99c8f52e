/*
 * Thin database calls behind the user windows: the rights editor's tab list, users and menu rows,
 * the transactional save of rights with its audit row, the log-off password check, the charge-slip
 * counter reset and the user-update search. Each function runs its query or procedure on the
 * caller's connection. It then either copies fields by position into small structs or hands the
 * recordset back as it is.
 */
#include "users/UserAccounts.h"

#include "core/Audit.h"
#include "db/Connection.h"
#include "db/PasswordCipher.h"
#include "db/Transaction.h"

#include <QHash>

#include <stdexcept>

namespace users {

const QList<RightsTab> &rightsTabs()
{
    // Built once on the first call; a tab's group and level are what gets passed as loadUserMenu's
    // group and level.
    static const QList<RightsTab> tabs = {
        {"Menu", "grdMenu", "", "1"},      {"File", "grdFile", "A", "2"},  {"Reports", "grdReports", "B", "2"},
        {"Charging", "grdCharge", "E", "2"}, {"Icons", "grdIcons", "F", "3"}, {"Clinical", "grdClinical", "G", "4"},
    };
    return tabs;
}

QList<SettingUser> loadSettingUsers(db::Connection &connection)
{
    db::Recordset rs = connection.openRecordset(
        QStringLiteral("Select P.EmployeeID, ") + QStringLiteral(" Upper(Patient_Data.dbo.fn_GetEmployeeName(P.EmployeeID)) as [Employee Name], ")
        + QStringLiteral(" Max (DepartmentID)") + QStringLiteral(" From Password..tbPasswordMaster P ")
        + QStringLiteral(" Left Outer Join Password..tbPasswordMain M on P.EmployeeID = M.EmployeeID")
        + QStringLiteral(" Where Upper(M.LastName) like '' + '%' and (DepartmentID = '00' or DepartmentID = '18')")
        + QStringLiteral(" GROUP BY p.EmployeeID"));
    QList<SettingUser> users;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext())
        users.append({rs.field(0).toString(), rs.field(1).toString(), rs.field(2).toString()});
    return users;
}

QList<MenuRight> loadUserMenu(db::Connection &connection, const QString &employeeId, const QString &group,
                              const QString &level)
{
    db::Recordset rs = connection.callProcedure(QStringLiteral("Patient_Data..sp_AOPD_GetUserMenu"),
                                                {employeeId.trimmed(), group, level});
    QList<MenuRight> rows;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext())
        rows.append({rs.field(0).toString(), rs.field(1).toString(), rs.field(2).toString()});
    return rows;
}

void saveUserRights(db::Connection &connection, const QString &employeeId, const QList<QList<MenuRight>> &tabs)
{
    const QString user = employeeId.trimmed();
    // Every procedure call and the audit write run inside this transaction; commit is reached only
    // when all of them have returned.
    db::Transaction transaction(connection);
    // The rights as stored before the save: the last row of a menu id decides its state.
    QHash<QString, QString> stored;
    db::Recordset rs = connection.openRecordset(
        QStringLiteral("SELECT menuid, Status FROM Patient_Data..tbOPDUserSetting WHERE EmployeeID = ?"), {user});
    for (rs.moveFirst(); !rs.eof(); rs.moveNext())
        stored.insert(rs.field(0).toString().trimmed(), rs.field(1).toString().trimmed());
    QVariantMap before, after;
    for (const QList<MenuRight> &tab : tabs)
        for (const MenuRight &row : tab) {
            // Only the exact text "1" counts as on; any other status is saved as 0.
            const bool on = row.status == QLatin1String("1");
            // Every row is saved, changed or not; only the comparison below decides what is
            // audited. The code goes to the procedure untrimmed.
            connection.callProcedure(QStringLiteral("Patient_Data..sp_AOPD_SaveUserRights"), {user, row.code, on ? 1 : 0});
            const QString code = row.code.trimmed();
            // A menu id with no stored row reads as off, so turning it on is audited as False ->
            // True.
            const bool was = stored.value(code).compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
            if (was != on) {
                // The audit key joins the id and the description, trimmed so an empty description
                // leaves just the id: "16" with "Reports" gives "16 Reports", "16" with "" gives
                // "16".
                const QString field = QStringLiteral("%1 %2").arg(code, row.description.trimmed()).trimmed();
                before.insert(field, was ? QStringLiteral("True") : QStringLiteral("False"));
                after.insert(field, on ? QStringLiteral("True") : QStringLiteral("False"));
            }
        }
    // No audit row is written when no right changed state.
    if (!after.isEmpty())
        core::audit(connection, QStringLiteral("Rights changed"), QStringLiteral("Patient_Data..tbOPDUserSetting"), user,
                    before, after);
    transaction.commit();
}

components::LogonAttempt logOffAttempt(db::Connection &connection, const core::CipherSettings &cipher,
                                       const QString &employeeId, const QString &password)
{
    return components::attemptLogon(connection, employeeId, password, cipher, components::LogonPurpose::LogOff, true);
}

bool logOffAccepted(db::Connection &connection, const core::CipherSettings &cipher,
                    const QString &employeeId, const QString &password)
{
    // Only whether the attempt was accepted is passed on to the caller.
    return logOffAttempt(connection, cipher, employeeId, password).accepted();
}

void resetChargeSlipCounter(db::Connection &connection, const QString &employeeId)
{
    // The id is bound as given, without the trimming the other calls apply.
    connection.execute(QStringLiteral("UPDATE PATIENT_DATA..tbOPDChargeSlip set Counter = 0 where EmpId = ?"), {employeeId});
}

QString userUpdateSearchType(bool hospitalNumber, bool idNumber, bool userId)
{
    // Each branch tests all three flags, so at most one branch matches.
    if (hospitalNumber && !idNumber && !userId)
        return QStringLiteral("1");
    if (!hospitalNumber && !idNumber && userId)
        return QStringLiteral("2");
    if (!hospitalNumber && idNumber && !userId)
        return QStringLiteral("4");
    if (hospitalNumber && idNumber && !userId)
        return QStringLiteral("5");
    if (hospitalNumber && !idNumber && userId)
        return QStringLiteral("6");
    if (!hospitalNumber && idNumber && userId)
        return QStringLiteral("7");
    return QStringLiteral("1");
}

db::Recordset searchUserUpdates(db::Connection &connection, const QString &userId, const QString &hospitalNumber,
                                const QString &type, const QString &idNumber)
{
    // The two leading parameters go as empty texts; the filters are trimmed and the type is passed
    // as given.
    return connection.callProcedure(QStringLiteral("Patient_Data..Sp_Adm_SearchUserUpdates"),
                                    {QString(), QString(), userId.trimmed(), hospitalNumber.trimmed(), type,
                                     idNumber.trimmed()});
}

} // namespace users
