#!/usr/bin/env bash
# Sets up, builds and runs every test (windows run on Qt's offscreen platform).
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/setup.sh"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$top/build" --output-on-failure -j2 "$@"
