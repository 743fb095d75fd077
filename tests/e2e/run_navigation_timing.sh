#!/usr/bin/env bash
# The navigation time benchmark: writes its scenario, runs it with the browser simulator against
# the real engine host under Wine (run_scenario.sh, which also checks the trace on its own), then
# prints the figures of the trace (navigation_timing.py). Needs the loopback server
# (with_http_server.sh) serving tools/browser_sim/scenarios/site.
#   run_navigation_timing.sh <wine-run.sh> <browser_sim.exe> <out-dir> [--navigations N]
set -uo pipefail
wine_run="$1"; simulator="$2"; out="$3"; shift 3
here="$(cd "$(dirname "$0")" && pwd)"
mkdir -p "$out"
scenario="$out/navigation_timing.scenario"
python3 "$here/navigation_timing.py" scenario "$scenario" "$@" || exit 1
"$here/run_scenario.sh" "$wine_run" "$simulator" "$out/run" -- "$scenario" \
  --count "event host_exit=1"
rc=$?
python3 "$here/navigation_timing.py" report "$out/run/trace.jsonl" || rc=1
exit $rc
