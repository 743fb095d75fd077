#!/usr/bin/env bash
# Builds the fuzzing tree (clang, libFuzzer, ASan and UBSan) and runs fuzz targets for a given
# time, each starting from its seed corpus in the repository; new inputs go to a working corpus
# under build/native-fuzz/corpus/<target>, findings to build/native-fuzz/findings/<target>.
#   scripts/fuzz.sh <target> <seconds> [libFuzzer options...]   one target
#   scripts/fuzz.sh all <seconds> [libFuzzer options...]        every target, one after the other
# Every run limits a single allocation to 64 MiB and the process to 1 GiB, so an input that makes
# a reader allocate without bound is a finding (later options override these). "all" ends with one
# line per target: executions per second, total executions, and whether it found anything.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -lt 2 ]; then
  echo "usage: scripts/fuzz.sh <target>|all <seconds> [libFuzzer options...]" >&2
  ls build/native-fuzz/fuzzers 2>/dev/null | sed 's/\.txt$//; s/^/  /' >&2 || true
  exit 2
fi
target="$1"; seconds="$2"; shift 2
limits=(-malloc_limit_mb=64 -rss_limit_mb=1024)

run_one() {  # run_one <target> <seconds> [options...]
  local name="$1" secs="$2"; shift 2
  local info="build/native-fuzz/fuzzers/$name.txt"
  if [ ! -f "$info" ]; then
    echo "fuzz.sh: no fuzz target '$name'" >&2
    return 2
  fi
  local program seeds work findings
  program=$(sed -n 1p "$info")
  seeds=$(sed -n 2p "$info")
  work="build/native-fuzz/corpus/$name"
  findings="build/native-fuzz/findings/$name"
  mkdir -p "$work" "$findings"
  "$program" -max_total_time="$secs" -print_final_stats=1 -artifact_prefix="$findings/" \
    "${limits[@]}" "$@" "$work" $seeds
}

if [ "$target" != all ]; then
  scripts/build.sh native-fuzz --target "$target" >/dev/null
  run_one "$target" "$seconds" "$@"
  exit $?
fi

scripts/build.sh native-fuzz >/dev/null
summary=()
status=0
for info in build/native-fuzz/fuzzers/*.txt; do
  name=$(basename "$info" .txt)
  log="build/native-fuzz/findings/$name.log"
  mkdir -p build/native-fuzz/findings
  echo "=== $name ($seconds s)"
  if run_one "$name" "$seconds" "$@" >"$log" 2>&1; then result="no finding"; else
    result="FINDING (see $log)"; status=1; fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  summary+=("$(printf '%-28s %10s exec/s %14s executions  %s' "$name" "${speed:-?}" "${runs:-?}" \
    "$result")")
  tail -n 8 "$log"
done
echo "=== summary"
printf '%s\n' "${summary[@]}"
exit $status
