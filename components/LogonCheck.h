#pragma once

#include "core/Settings.h"

#include <QString>

namespace db { class Connection; }

namespace components {

enum class LogonResult { Accepted, UnknownUser, WrongPassword };

using core::CipherSettings;

// Checks an employee id and password against PASSWORD..tbPasswordMain: the trimmed password is
// enciphered and compared with the stored cipher text. The id travels as a bound parameter. On
// success `storedId` (when given) receives the id as the table spells it.
// Throws db::DbError when the table cannot be read, std::invalid_argument when `cipher` is not valid.
LogonResult checkLogon(db::Connection &connection, const QString &employeeId, const QString &password,
                       const CipherSettings &cipher, QString *storedId = nullptr);

// The employee's display name from the password table ("LastName, FirstName"); the id itself
// when the table has no name for it.
QString employeeName(db::Connection &connection, const QString &employeeId);

// True when the employee may open the settings and rights windows: the user's own right to the
// module settings (menu id 61 of Patient_Data..tbOPDUserSetting, "True" in its last row).
bool hasSettingsRight(db::Connection &connection, const QString &employeeId);

} // namespace components
