/*
 * Performs the password-table lookups the log-on needs. checkLogon compares a typed password,
 * enciphered with the configured cipher, against the stored rows for the id; employeeName builds a
 * display name; hasSettingsRight reads the user's rows for one menu. Each uses an already open
 * connection and catches no database error, so failures reach the caller.
 */
#include "components/LogonCheck.h"

#include "db/Connection.h"
#include "db/PasswordCipher.h"

#include <stdexcept>

namespace components {

LogonResult checkLogon(db::Connection &connection, const QString &employeeId, const QString &password,
                       const CipherSettings &cipher, QString *storedId)
{
    if (!cipher.isValid())
        throw std::invalid_argument("The password cipher's key and seed are not configured.");
    const QString id = employeeId.trimmed();
    db::Recordset rs = connection.openRecordset(
        QStringLiteral("SELECT distinct EmployeeID, Password from PASSWORD..tbPasswordMain where EmployeeID = ?"),
        {id});
    // No row means the id is unknown, which is reported apart from a wrong password so the caller
    // can log the two differently.
    if (rs.recordCount() == 0)
        return LogonResult::UnknownUser;
    // The typed password is trimmed before ciphering and the stored text is trimmed before
    // comparing, so padding on either side does not matter.
    const QString enciphered = db::PasswordCipher(QStringLiteral("E"), cipher.key, cipher.seed, password.trimmed()).trimmed();
    // When one id has several rows, any row whose password matches accepts.
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        if (rs.field(QStringLiteral("Password")).toString().trimmed() == enciphered) {
            if (storedId)
                *storedId = rs.field(QStringLiteral("EmployeeID")).toString().trimmed();
            return LogonResult::Accepted;
        }
    }
    return LogonResult::WrongPassword;
}

QString employeeName(db::Connection &connection, const QString &employeeId)
{
    db::Recordset rs = connection.openRecordset(
        QStringLiteral("SELECT LastName, FirstName from PASSWORD..tbPasswordMain where EmployeeID = ?"),
        {employeeId.trimmed()});
    if (rs.recordCount() == 0)
        return employeeId.trimmed();
    const QString last = rs.field(QStringLiteral("LastName")).toString().trimmed();
    const QString first = rs.field(QStringLiteral("FirstName")).toString().trimmed();
    if (last.isEmpty() && first.isEmpty())
        return employeeId.trimmed();
    if (first.isEmpty())
        return last;
    if (last.isEmpty())
        return first;
    return last + QStringLiteral(", ") + first;
}

bool hasSettingsRight(db::Connection &connection, const QString &employeeId)
{
    const QString id = employeeId.trimmed();
    db::Recordset rights = connection.openRecordset(
        QStringLiteral("Select Status from Patient_Data..tbOPDUserSetting where EmployeeID = ? and menuid = ?"),
        {id, QStringLiteral("61")});
    bool allowed = false;
    // A menu id that occurs twice ends with the state of its last row.
    for (rights.moveFirst(); !rights.eof(); rights.moveNext())
        allowed = rights.field(QStringLiteral("Status")).toString() == QLatin1String("True");
    return allowed;
}

} // namespace components
