#!/usr/bin/env bash
# The program's main job, as far as it goes today: the engine host started the way the browser
# starts it, against peer_demo, which plays the browser's side of the pipe (until the browser
# simulator exists). Shows the host connecting, exchanging hellos, running until the browser goes
# away, and its debug.log.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
build=build/windows-x64
echo "=== building the engine host and peer_demo ($build)"
scripts/build.sh windows-x64 --target tessel_iehost peer_demo >/dev/null
scripts/prepare-wineprefix.sh "$build/wineprefix" "$build"
echo "=== running peer_demo under Wine"
# Wine's own processes are ended before the X display goes away, so they do not complain about it.
xvfb-run -a sh -c '"$1" "$2"; rc=$?; WINEPREFIX="$3" /usr/lib/wine/wineserver -k 2>/dev/null; exit $rc' \
  demo "$build/wine-run.sh" "$build/tools/peer_demo/peer_demo.exe" "$PWD/$build/wineprefix"
