#!/usr/bin/env bash
# Charge saves under kill -9 and under load, at full length (the test suite runs short versions):
#   - 50 kills at random moments of 20-line saves: every slip is whole in billing, the stock card,
#     the department requests and the discount details, or absent; a save after them writes once;
#   - four stations saving 200 slips each at once: distinct slip, pulmonary and endoscopy
#     numbers, each slip on one visit, no "database is locked".
# Usage: bench/charge_save_kill_and_load.sh [build folder]   (default: build)
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$top/build}"
test="$build/bin/tst_charge_save"
[ -x "$test" ] || { echo "build first: $test is missing" >&2; exit 2; }
export QT_QPA_PLATFORM=offscreen CLINORA_SETTINGS_SCOPE=test
CLINORA_KILL_ROUNDS="${CLINORA_KILL_ROUNDS:-50}" "$test" killedSaveLeavesWholeSlipsOnly
CLINORA_SAVES_PER_STATION="${CLINORA_SAVES_PER_STATION:-200}" "$test" fourStationsDrawDistinctNumbers
