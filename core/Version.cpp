/*
 * Gives the station's version as the CLINORA_VERSION text fixed when built.
 */
#include "core/Version.h"

namespace core {
QString version() { return QStringLiteral(CLINORA_VERSION); }
}
