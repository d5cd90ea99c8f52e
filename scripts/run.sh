#!/usr/bin/env bash
# Sets up, builds, creates the embedded demo database when there is none, and starts the station.
# Extra arguments go to the station (for example --user ADMIN).
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/setup.sh"
demo="${CLINORA_DEMO_DIR:-${XDG_DATA_HOME:-$HOME/.local/share}/Clinora/demo}"
if [ ! -e "$demo/patient_data.db" ]; then
  "$top/build/bin/clinora-sql" --connect "embedded:$demo" --create-demo
fi
exec "$top/build/bin/clinora" --connect "embedded:$demo" "$@"
