#pragma once

// The user subsystem's reads and writes: the rights editor's users and menu rows and their save,
// the log-off check, the recorded registration changes, the log-off counter reset.

#include "components/LogonThrottle.h"
#include "core/Settings.h"
#include "db/Recordset.h"

#include <QList>
#include <QString>

namespace db { class Connection; }

namespace users {

// ---- The rights editor's reads and writes ---------------------------------------------------

struct SettingUser {
    QString employeeId;
    QString name;         // upper case
    QString department;   // "00" or "18"
};

struct MenuRight {
    QString code;          // the menu id
    QString description;
    QString status;        // "1" on, "0" off
};

// One tab of the rights editor: its caption, grid and the group and level it lists.
struct RightsTab {
    const char *caption;
    const char *grid;
    const char *group;
    const char *level;
};
const QList<RightsTab> &rightsTabs();

// Every employee of the departments "00" and "18". Throws db::DbError.
QList<SettingUser> loadSettingUsers(db::Connection &connection);
// The menu rows of one tab for a user (Patient_Data..sp_AOPD_GetUserMenu). Throws db::DbError.
QList<MenuRight> loadUserMenu(db::Connection &connection, const QString &employeeId, const QString &group,
                              const QString &level);
// Stores every row's status (1 when "1", else 0) through Patient_Data..sp_AOPD_SaveUserRights,
// tab by tab and row by row, in one transaction with the audit row of the rights that changed
// (action "Rights changed", their menu ids before and after): either all is stored or none.
// Throws db::DbError.
void saveUserRights(db::Connection &connection, const QString &employeeId, const QList<QList<MenuRight>> &tabs);

// The log-off check: the employee id as typed and the password must match a row of
// PASSWORD..tbPasswordMain (the id exactly as stored, letter case included; the password through
// the cipher, so its letter case matters too), throttled and audited as every log-on is
// (components/LogonThrottle.h). Throws db::DbError when the tables cannot be read or written.
components::LogonAttempt logOffAttempt(db::Connection &connection, const core::CipherSettings &cipher,
                                       const QString &employeeId, const QString &password);
bool logOffAccepted(db::Connection &connection, const core::CipherSettings &cipher,
                    const QString &employeeId, const QString &password);

// What the log-off does to the user's charge-slip counter: set back to 0 (the shared slip
// number is not touched). Throws db::DbError.
void resetChargeSlipCounter(db::Connection &connection, const QString &employeeId);

// The search type of the user-update viewer from its three filter boxes: "1" hospital number,
// "2" user, "4" ID number, "5" hospital and ID number, "6" hospital number and user, "7" ID number
// and user; none or all three search by hospital number ("1").
QString userUpdateSearchType(bool hospitalNumber, bool idNumber, bool userId);

// The recorded registration changes (Patient_Data..Sp_Adm_SearchUserUpdates, open period):
// hospital number, admission number, patient name, transaction date, user name and remarks, by
// position. Throws db::DbError.
db::Recordset searchUserUpdates(db::Connection &connection, const QString &userId, const QString &hospitalNumber,
                                const QString &type, const QString &idNumber);

} // namespace users
