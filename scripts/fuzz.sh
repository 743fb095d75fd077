#!/usr/bin/env bash
# Builds the fuzzing tree (clang, libFuzzer, ASan and UBSan) and runs one fuzz target for a given
# time, starting from its seed corpus in the repository; new inputs go to a working corpus under
# build/native-fuzz/corpus/<target>, findings to build/native-fuzz/findings/<target>.
# Usage: scripts/fuzz.sh <target> <seconds> [libFuzzer options...]
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -lt 2 ]; then
  echo "usage: scripts/fuzz.sh <target> <seconds> [libFuzzer options...]" >&2
  ls build/native-fuzz/fuzzers 2>/dev/null | sed 's/\.txt$//; s/^/  /' >&2 || true
  exit 2
fi
target="$1"; seconds="$2"; shift 2
scripts/build.sh native-fuzz --target "$target" >/dev/null
info="build/native-fuzz/fuzzers/$target.txt"
if [ ! -f "$info" ]; then
  echo "fuzz.sh: no fuzz target '$target'" >&2
  exit 2
fi
program=$(sed -n 1p "$info")
seeds=$(sed -n 2p "$info")
work="build/native-fuzz/corpus/$target"
findings="build/native-fuzz/findings/$target"
mkdir -p "$work" "$findings"
exec "$program" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$findings/" \
  "$@" "$work" "$seeds"
