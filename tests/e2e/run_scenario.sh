#!/usr/bin/env bash
# Runs one scenario of the browser simulator against an engine host under Wine, then checks the
# trace it wrote:
#   run_scenario.sh <wine-run.sh> <browser_sim.exe> <scenario> <out-dir> [simulator options...]
#                   [-- check_trace.py options...]
# Fails when the simulator reports a failure (an expectation not met, the host's exit code not 0)
# or when the trace does not hold what the check options ask for.
set -uo pipefail
wine_run="$1"; simulator="$2"; scenario="$3"; out="$4"; shift 4
here="$(cd "$(dirname "$0")" && pwd)"
windows_path() { printf 'Z:%s' "$(realpath -m "$1" | sed 's|/|\\|g')"; }
simulator_options=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do simulator_options+=("$1"); shift; done
[ $# -gt 0 ] && shift
rm -rf "$out"
mkdir -p "$out"
WINEDEBUG=-all "$wine_run" "$simulator" --quiet "--scenario=$(windows_path "$scenario")" \
  "--out=$(windows_path "$out")" "${simulator_options[@]}"
rc=$?
if [ $rc -ne 0 ]; then
  echo "run_scenario: browser_sim failed ($rc); trace: $out/trace.jsonl"
  exit 1
fi
python3 "$here/check_trace.py" "$out/trace.jsonl" "$@"
