#pragma once

// A logged-in station on a fresh embedded database, for the main window, user-rights and
// log-off tests.

#include "components/Logon.h"
#include "core/Settings.h"
#include "components/ComponentSet.h"
#include "core/HospitalSettings.h"
#include "core/Session.h"
#include "support/TestDatabase.h"
#include "users/clsUserSetting.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

namespace mainwin {

// Logs `user` in on `database` with the built-in log-on component and puts it in the station
// context (cleared first). Returns false when the log-in was refused.
inline bool logIn(testsupport::TestDatabase &database, const QString &user, const QString &password)
{
    components::resetStation();
    users::userSetting().reset();
    auto logon = std::make_shared<components::StationLogon>(database.logonOptions(user, password));
    logon->showmain();
    if (!logon->connected())
        return false;
    components::installed().setLogon(logon);
    core::session().EmployeeCode = logon->EmployeeCode();
    return true;
}

// Runs `act` on the modal window that the next call opens, once it is up.
inline void whenModal(std::function<void(QWidget *)> act)
{
    auto attempt = std::make_shared<std::function<void(int)>>();
    *attempt = [act, attempt](int tries) {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            act(modal);
            return;
        }
        if (tries > 0)
            QTimer::singleShot(10, [attempt, tries] { (*attempt)(tries - 1); });
    };
    QTimer::singleShot(0, [attempt] { (*attempt)(200); });
}

} // namespace mainwin
