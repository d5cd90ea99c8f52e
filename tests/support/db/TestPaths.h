#pragma once

#include <QString>

// Where tests find their data files and the built programs.
namespace testpaths {
inline QString dataDir() { return QStringLiteral(CLINORA_TEST_DATA_DIR); }
inline QString binDir() { return QStringLiteral(CLINORA_BIN_DIR); }
}
