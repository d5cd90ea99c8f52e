#pragma once

class QObject;

namespace users {

class clsUserSetting;

// Applies the user's menu switches to the window that owns the menus: each control named by a
// switch (a QAction, else a widget with that object name) is enabled or disabled as the switches
// are made. Linking a window twice links it once; the link ends with the window.
void applyMenuRights(clsUserSetting &settings, QObject *window);

} // namespace users
