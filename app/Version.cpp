/*
 * Returns the version text that the CLINORA_VERSION macro supplies.
 */
#include "app/Version.h"

namespace app {
QString version() { return QStringLiteral(CLINORA_VERSION); }
}
