#!/usr/bin/env bash
# Runs scenarios of the browser simulator against an engine host under Wine, with one start of the
# simulator, then checks the trace of each:
#   run_scenario.sh <wine-run.sh> <browser_sim.exe> <out-dir> [simulator options...]
#                   -- <scenario> [check_trace.py options...] [-- <scenario> [...]]...
# With one scenario its files go to <out-dir>; with several, to <out-dir>/<scenario name>.
# Fails when the simulator reports a failure (an expectation not met, a host's exit code not 0)
# or when a trace does not hold what its check options ask for. Each trace also gets its
# report.html (tools/browser_sim/make_report.py).
set -uo pipefail
wine_run="$1"; simulator="$2"; out="$3"; shift 3
here="$(cd "$(dirname "$0")" && pwd)"
windows_path() { printf 'Z:%s' "$(realpath -m "$1" | sed 's|/|\\|g')"; }

simulator_options=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do simulator_options+=("$1"); shift; done
# The rest: "--", a scenario, its checks; again for each scenario. Each group's bounds are kept
# as indexes into rest.
rest=("$@")
starts=()
for i in "${!rest[@]}"; do
  [ "${rest[$i]}" = "--" ] && starts+=("$((i + 1))")
done
if [ ${#starts[@]} -eq 0 ]; then
  echo "run_scenario: no scenario given"
  exit 2
fi
scenarios=()
for start in "${starts[@]}"; do scenarios+=("${rest[$start]}"); done
if [ ${#scenarios[@]} -gt 1 ]; then
  for scenario in "${scenarios[@]}"; do
    case "$scenario" in
      *.scenario) ;;
      *) echo "run_scenario: $scenario: several scenarios must be named *.scenario"; exit 2 ;;
    esac
  done
fi

rm -rf "$out"
mkdir -p "$out"
more=()
for scenario in "${scenarios[@]:1}"; do more+=("$(windows_path "$scenario")"); done
WINEDEBUG=-all "$wine_run" "$simulator" --quiet "--scenario=$(windows_path "${scenarios[0]}")" \
  "${more[@]}" "--out=$(windows_path "$out")" "${simulator_options[@]}"
rc=$?
failed=0
if [ $rc -ne 0 ]; then
  echo "run_scenario: browser_sim failed ($rc)"
  failed=1
fi

for n in "${!starts[@]}"; do
  start="${starts[$n]}"
  if [ $((n + 1)) -lt ${#starts[@]} ]; then
    end=$((${starts[$((n + 1))]} - 1))  # the next group's "--"
  else
    end=${#rest[@]}
  fi
  scenario="${rest[$start]}"
  checks=("${rest[@]:$((start + 1)):$((end - start - 1))}")
  trace="$out/trace.jsonl"
  if [ ${#scenarios[@]} -gt 1 ]; then trace="$out/$(basename "$scenario" .scenario)/trace.jsonl"; fi
  echo "run_scenario: $(basename "$scenario")"
  python3 "$here/check_trace.py" "$trace" "${checks[@]}" || failed=1
  # The session as one page beside its trace, to read when judging a run (not a check).
  if [ -f "$trace" ]; then
    python3 "$here/../../tools/browser_sim/make_report.py" "$trace" \
      ${TESSEL_HTTP_LOG:+--http-log "$TESSEL_HTTP_LOG"} >/dev/null 2>&1 ||
      echo "run_scenario: no report for $trace"
  fi
done
exit $failed
