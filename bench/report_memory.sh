#!/usr/bin/env bash
# Peak memory of a long report: a year of the monthly OPD logbook (thousands of pages) written to
# PDF by clinora-report on the million-visit demo, under /usr/bin/time -v (maximum resident set).
# The goal is under 250 MB.
# Usage: bench/report_memory.sh [build folder] [demo folder] [report] [from mm/dd/yyyy] [to mm/dd/yyyy]
#   build folder  default: build
#   demo folder   default: /tmp/cb/demo-v5-1000000 (clinora-bench --visits 1000000 --data /tmp/cb makes it)
#   report        default: MonthlyOPDLogbook.rpt; the dates default to the twelve months before the
#                 demo's last visit
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$top/build}"
demo="${2:-/tmp/cb/demo-v5-1000000}"
report="${3:-MonthlyOPDLogbook.rpt}"
[ -x "$build/bin/clinora-report" ] || { echo "build first: $build/bin/clinora-report is missing" >&2; exit 2; }
[ -d "$demo" ] || { echo "no demo at $demo: run clinora-bench --visits 1000000 --data $(dirname "$demo") once" >&2; exit 2; }
export QT_QPA_PLATFORM=offscreen
if [ $# -ge 5 ]; then
    from="$4"
    to="$5"
else
    last="$(echo "SELECT convert(varchar(10), max(AdmDate), 120) AS Last FROM Patient_Data..tbOutPatient" \
        | "$build/bin/clinora-sql" --connect "embedded:$demo" 2>/dev/null | tail -1)"
    first_of_month="$(date -d "${last:0:7}-01" +%Y-%m-%d)"
    from="$(date -d "$first_of_month -12 months" +%m/%d/%Y)"
    to="$(date -d "$first_of_month -1 day" +%m/%d/%Y)"
fi
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
echo "$report from $from to $to on $demo"
/usr/bin/time -v "$build/bin/clinora-report" --connect "embedded:$demo" --report "$report" \
    --param "$from" --param "$to" --pdf "$out/report.pdf" 2>"$out/time.txt" | grep -v '^$' || { cat "$out/time.txt" >&2; exit 1; }
grep -E "Elapsed|Maximum resident" "$out/time.txt"
