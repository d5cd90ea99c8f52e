/*
 * Forwards each menuSwitched signal of the user settings to the matching child control of a
 * window.
 */
#include "users/UserMenusUi.h"

#include "users/clsUserSetting.h"

#include <QAction>
#include <QVariant>
#include <QWidget>

namespace users {

namespace {

void switchControl(QObject *window, const QString &control, bool enabled)
{
    bool found = false;
    const auto actions = window->findChildren<QAction *>(control);
    // Every action with that name is switched; a widget is looked for only when no such action
    // exists.
    for (QAction *action : actions) {
        action->setEnabled(enabled);
        found = true;
    }
    if (!found)
        if (auto *widget = window->findChild<QWidget *>(control))
            widget->setEnabled(enabled);
}

} // namespace

void applyMenuRights(clsUserSetting &settings, QObject *window)
{
    static const char *linked = "clinoraMenuRightsLinked";
    if (!window || window->property(linked).toBool())
        return;
    // This property makes a repeated call return before it can connect a second time.
    window->setProperty(linked, true);
    QObject::connect(&settings, &clsUserSetting::menuSwitched, window,
                     [window](const QString &control, bool enabled) { switchControl(window, control, enabled); });
}

} // namespace users
