#pragma once

#include "shell/frmMain.h"

namespace app {

// The hooks through which the main window opens the other subsystems' windows: the out-patient
// list (frmSearchOPD, FormType "Edit", ReportType "A", one instance brought forward) with its row
// count and selected admission number, the user's menus, the user windows and the log-off, the
// report-option windows and the list of active doctors, and the module-location window. The rest
// stay unset until their windows exist.
shell::MainWindowHooks stationHooks();

// Result entry, discharge and registration history on the out-patient list; the name editor and
// the module and required-entry settings on the main window (StationWiringRecords.cpp).
void wireVisitClosing(shell::MainWindowHooks &hooks);

} // namespace app
