#pragma once

#include "shell/SharedProcedures.h"

class QLineEdit;
class QWidget;

namespace shell {

// The key filters installed on a window's controls: what the user types, pastes or drops goes
// through them; text the program sets (a name read from the database) is left as it is.
void installLineFilter(QLineEdit *box, KeyFilterFunction filter);
void installNameFilter(QLineEdit *box);                          // FilterNameKey
void installUpperFilter(QLineEdit *box);                         // UpperKey
void installSetFilter(QLineEdit *box, const QString &allowed);   // FilterKeyToSet
// The same on any widget through an event filter (owned by the widget).
void installKeyFilter(QWidget *widget, KeyFilterFunction filter);

} // namespace shell
