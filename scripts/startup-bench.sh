#!/usr/bin/env bash
# The start-up benchmark: how long the engine host takes from its process start until the browser
# receives its first request (ViewHostMsg_GetProfilePath), beside how long pipe_hello.exe, a
# minimal Windows program that only opens the pipe and writes a hello, takes to say hello. Both
# are started by browser_sim.exe against a fresh pipe each time, interleaved, on the same machine
# in the same run; it prints the median, minimum and maximum of each.
#   scripts/startup-bench.sh [runs]        (default 20)
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-20}"
build=build/windows-x64
out="$PWD/$build/startup-bench"
scripts/setup.sh
echo "=== building the engine host, pipe_hello and the browser simulator ($build)"
scripts/build.sh windows-x64 --target tessel_iehost pipe_hello browser_sim >/dev/null
scripts/prepare-wineprefix.sh "$PWD/$build/wineprefix" "$PWD/$build"
mkdir -p "$out"
windows_path() { printf 'Z:%s' "$(realpath -m "$1" | sed 's|/|\\|g')"; }
echo "=== $(nproc) CPU(s), load average $(cut -d' ' -f1-3 /proc/loadavg), $(/usr/lib/wine/wine64 --version)"
# Wine's own processes are ended before the X display goes away, so they do not complain about it.
WINEPREFIX_TO_END="$PWD/$build/wineprefix" xvfb-run -a sh -c \
  '"$@"; rc=$?; WINEPREFIX="$WINEPREFIX_TO_END" /usr/lib/wine/wineserver -k 2>/dev/null; exit $rc' \
  startup-bench env WINEDEBUG=-all "$build/wine-run.sh" "$build/tools/browser_sim/browser_sim.exe" \
  "--measure-startup=$runs" "--out=$(windows_path "$out")"
