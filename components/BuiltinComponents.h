#pragma once

#include "components/Components.h"

namespace components {

// Key filter: upper-cases letters (including the accented ones, such as "ñ" to "Ñ").
class BuiltinKeyFilter : public KeyFilter {
public:
    int AllUppers(int &keyCode) override;
};

// Shared services: the server's clock, read on the station's shared connection.
class BuiltinSharedServices : public SharedServices {
public:
    QDateTime GetCurrentDateTime() override;
};

// Script host: sends keys to the widget that has the focus as if they were typed, so "{Tab}"
// moves the focus exactly as the Tab key would.
class BuiltinScriptHost : public ScriptHost {
public:
    void SendKeys(const QString &keys) override;
};

} // namespace components
