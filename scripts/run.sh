#!/usr/bin/env bash
# Sets up, builds, creates the embedded demo database when there is none, and starts the station.
# Extra arguments go to the station (for example --user ADMIN).
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/setup.sh"
demo="${CLINORA_DEMO_DIR:-${XDG_DATA_HOME:-$HOME/.local/share}/Clinora/demo}"
if [ ! -e "$demo/clinora.db" ] && [ -e "$demo/patient_data.db" ]; then
  # A demo of the earlier one-file-per-database layout: kept aside, a new one is made.
  aside="$demo.old-$(date +%Y%m%d%H%M%S)"
  mv "$demo" "$aside"
  echo "The earlier demo was moved to $aside; a new one is made."
fi
if [ ! -e "$demo/clinora.db" ]; then
  "$top/build/bin/clinora-sql" --connect "embedded:$demo" --create-demo
fi
exec "$top/build/bin/clinora" --connect "embedded:$demo" "$@"
