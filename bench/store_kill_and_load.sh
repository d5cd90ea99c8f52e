#!/usr/bin/env bash
# The embedded store under kill -9 and under load, at full length (the test suite runs short
# versions of the same tests):
#   - 200 kills at random moments of transactions over Patient_Data, Billing and Station: each
#     transaction is in all three databases or in none;
#   - 200 kills during clinora-sql --create-demo: the demo is whole or absent, and made again;
#   - four stations calling writing procedures and drawing counters for 20 s: no "locked", no
#     number drawn twice.
# Usage: bench/store_kill_and_load.sh [build folder]   (default: build)
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$top/build}"
test="$build/bin/tst_server_store"
[ -x "$test" ] || { echo "build first: $test is missing" >&2; exit 2; }
export QT_QPA_PLATFORM=offscreen
CLINORA_KILL_ROUNDS="${CLINORA_KILL_ROUNDS:-200}" "$test" \
    transactionOverThreeDatabasesIsAllOrNothingWhenKilled demoIsWholeOrAbsentWhenKilledAndIsMadeOnTheNextStart
CLINORA_LOAD_SECONDS="${CLINORA_LOAD_SECONDS:-20}" "$test" fourStationsWritingNeverSeeLockedAndNeverShareANumber
