/*
 * Holds the run's single ComponentSet. setLogon routes the session's connection lookups through a
 * weak pointer to the log-on component, so the session never keeps that component alive. After it
 * is released, the session's lookup returns nullptr.
 */
#include "components/ComponentSet.h"

#include "components/Components.h"
#include "core/HospitalSettings.h"
#include "core/Session.h"

namespace components {

ComponentSet &installed()
{
    static ComponentSet set;
    return set;
}

void ComponentSet::setLogon(std::shared_ptr<LogonUser> logon)
{
    LogonComponent = std::move(logon);
    std::weak_ptr<LogonUser> weak = LogonComponent;
    core::session().connectionSource = [weak]() -> db::Connection * {
        auto logon = weak.lock();
        return logon ? logon->sqlconnection() : nullptr;
    };
}

QString currentEmployeeCode()
{
    const auto &logon = installed().LogonComponent;
    return logon ? logon->EmployeeCode() : core::session().EmployeeCode;
}

void resetStation()
{
    ComponentSet &set = installed();
    // The log-on component is moved out first. The other components and the session are then
    // cleared while its connection still exists, and it is released last.
    auto logon = std::move(set.LogonComponent);
    set = ComponentSet();
    core::session() = core::Session();
    core::hospitalSettings() = core::HospitalSettings();
    logon.reset();
}

} // namespace components
