#!/usr/bin/env bash
# Runs every benchmark and prints all figures in one table:
#   - the channel under Wine (tools/bench/win/ipc_timing_main.cc): throughput of asynchronous
#     messages of 64 B, 1 KiB and 64 KiB payload as a fraction of a raw overlapped write loop, and
#     the synchronous ViewHostMsg_GetCookies round trip as a multiple of a raw ping-pong, each
#     measured against its raw figure in the same run;
#   - Pickle (tools/bench/pickle_bench.cc, Google Benchmark, native): building, reading and copying
#     a ViewHostMsg_FrameNavigate message and a 64 KiB blob message, in ns of CPU time, beside
#     memcpy of the same bytes.
# Usage: scripts/bench.sh [--rounds N]   (N rounds of each Wine figure, medians; default 5)
# The raw outputs stay in build/bench/.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=5
if [ "${1:-}" = "--rounds" ] && [ -n "${2:-}" ]; then rounds="$2"; fi
scripts/setup.sh
out=build/bench
mkdir -p "$out"
echo "=== building the benchmarks (native, windows-x64)"
scripts/build.sh native --target pickle_bench url_bench >/dev/null
scripts/build.sh windows-x64 --target ipc_timing >/dev/null
scripts/prepare-wineprefix.sh "$PWD/build/windows-x64/wineprefix" build/windows-x64
echo "=== pickle_bench"
build/native/tools/bench/pickle_bench --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true --benchmark_out_format=json \
  --benchmark_out="$out/pickle_bench.json" >/dev/null
echo "=== ipc_timing under Wine ($rounds rounds)"
# Wine's own processes are ended before the X display goes away.
xvfb-run -a sh -c '"$1" "$2" --tsv --rounds "$3" >"$4"; rc=$?; \
  WINEPREFIX="$5" /usr/lib/wine/wineserver -k 2>/dev/null; exit $rc' bench \
  build/windows-x64/wine-run.sh build/windows-x64/tools/bench/ipc_timing.exe "$rounds" \
  "$out/ipc_timing.tsv" "$PWD/build/windows-x64/wineprefix"
echo
python3 tools/bench/bench_table.py "$out/pickle_bench.json" "$out/ipc_timing.tsv"
