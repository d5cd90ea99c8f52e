#!/usr/bin/env bash
# Builds the Debian package from build/, installs it with apt-get on this machine, and runs the
# installed programs: the versions, a demo database in a temporary folder, a report on it, the
# station started on its own demo with a scripted log-in.
# The menu entry and the metainfo are validated. The package is removed again at the end unless
# KEEP_CLINORA_PACKAGE=1. Run after ./scripts/test.sh (CI does); as root or through sudo.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
cd "$top"
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)

rm -rf build/package
cpack --config build/CPackConfig.cmake -G DEB -B build/package >/dev/null
deb="$(ls build/package/clinora_*.deb)"
echo "== $deb"
dpkg-deb --field "$deb" Package Version Architecture Depends Recommends
dpkg-deb --contents "$deb" | awk '{print $6}' | grep -v '/$'

DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "./$deb" >/dev/null
cleanup() {
  [ -n "${work:-}" ] && rm -rf "$work"
  if [ "${KEEP_CLINORA_PACKAGE:-0}" != 1 ]; then
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get purge -y -q clinora >/dev/null || true
  fi
}
trap cleanup EXIT

work="$(mktemp -d)"
export HOME="$work/home" QT_QPA_PLATFORM=offscreen
unset XDG_DATA_HOME XDG_CONFIG_HOME
mkdir -p "$HOME"
# The installed programs, not the build tree's.
for p in clinora clinora-sql clinora-report; do
  [ "$(command -v $p)" = "/usr/bin/$p" ] || { echo "$p is not the installed one"; exit 1; }
done
/usr/bin/clinora --version
/usr/bin/clinora-sql --version
/usr/bin/clinora-report --version
/usr/bin/clinora-sql --connect "embedded:$work/demo" --create-demo
last="$(/usr/bin/clinora-sql --connect "embedded:$work/demo" -e "select max(AdmDate) as Last from Patient_Data..tbOutPatient" | tail -n 1)"
day="$(date -d "${last%% *}" +%m/%d/%Y)"
/usr/bin/clinora-report --connect "embedded:$work/demo" --report DailyOPDLogbook.rpt --param "$day" --pdf "$work/logbook.pdf"
pdftotext "$work/logbook.pdf" - | grep -q "Page 1 of" || { echo "the installed report's PDF holds no text"; exit 1; }
/usr/bin/clinora-report --report ListDoctors.rpt --describe | grep -q '^ListDoctors.rpt:'

# The station itself: the demo hospital made in the user's data folder on first use, a scripted
# log-in, the main window shown and saved as a picture.
CLINORA_PASSWORD=admin /usr/bin/clinora --user ADMIN --grab "$work/main.png" 2>/dev/null
[ -s "$work/main.png" ] || { echo "the installed station did not show its main window"; exit 1; }
grep -q "clinora.ui: Clinora .* starting" "$HOME/.local/share/Clinora/log/clinora.log"

# A failed connection leaves a line in the log, without the password.
if /usr/bin/clinora-report --connect "odbc:Driver=NoSuchDriver;UID=opd;PWD=Pkg\$ecret" --report ListDoctors.rpt --pdf "$work/x.pdf" 2>/dev/null; then
  echo "a connection to no driver succeeded"; exit 1
fi
log="$HOME/.local/share/Clinora/log/clinora-report.log"
grep -q "Cannot connect to" "$log" || { echo "no log line for the failed connection in $log"; exit 1; }
if grep -q 'Pkg\$ecret' "$log"; then echo "the password reached the log"; exit 1; fi

desktop-file-validate /usr/share/applications/org.clinora.Clinora.desktop
appstreamcli validate --no-net /usr/share/metainfo/org.clinora.Clinora.metainfo.xml >/dev/null
[ -e /usr/share/icons/hicolor/scalable/apps/org.clinora.Clinora.svg ]
for p in clinora clinora-sql clinora-report; do
  [ -e "/usr/share/man/man1/$p.1.gz" ] || { echo "no manual page for $p"; exit 1; }
  MANWIDTH=200 man -l "/usr/share/man/man1/$p.1.gz" 2>/dev/null | grep -q "EXIT STATUS" || { echo "the manual page of $p does not read"; exit 1; }
done
echo "Package check passed: $deb"
