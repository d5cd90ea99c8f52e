#pragma once

#include <QString>

namespace core {
// "1.0.0": the station's version, shown in the main window's caption and by --version.
QString version();
}
