#!/usr/bin/env bash
# The views load test: writes the load scenario, runs it with one start of the browser simulator
# against the real engine host under Wine (run_scenario.sh, which also checks the trace on its
# own), then prints and checks the figures and navigations of the trace (load_report.py). The views
# navigate to pages of the loopback server (with_http_server.sh serving
# tools/browser_sim/scenarios/site).
#   run_load.sh <wine-run.sh> <browser_sim.exe> <out-dir> [--views N] [--rounds N] [--pages N]
set -uo pipefail
wine_run="$1"; simulator="$2"; out="$3"; shift 3
here="$(cd "$(dirname "$0")" && pwd)"
mkdir -p "$out"
scenario="$out/views_load.scenario"
# The rounds open 151 views in one host: more apartments than Wine serves with exports over a
# process's life (63; the 64th hangs in RegisterDragDrop), so the stand-in's controls register no
# drop target here.
export TESSEL_STANDIN_DROP_TARGET=off
python3 "$here/make_load_scenario.py" "$scenario" "$@" || exit 1
# (The pipe error the simulator may see as the host exits after its last view is not counted.)
"$here/run_scenario.sh" "$wine_run" "$simulator" "$out/run" --timeout=30 -- "$scenario" \
  --count "event host_exit=1"
rc=$?
python3 "$here/load_report.py" "$out/run/trace.jsonl" || rc=1
exit $rc
