#!/usr/bin/env bash
# Sets up, builds and runs every test (windows run on Qt's offscreen platform).
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/setup.sh"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$top/build" --output-on-failure -j2 "$@"

# The server's limits, fuzz and T-SQL tests again, built with AddressSanitizer and UBSan in a
# small build of their own (the database layer and those three tests only).
cmake -S "$top" -B "$top/build-asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCLINORA_ASAN_TESTS_ONLY=ON >/dev/null
cmake --build "$top/build-asan" -j"$(nproc)"
ctest --test-dir "$top/build-asan" --output-on-failure -j2
