#!/usr/bin/env bash
# The program's main job: starts the engine host the way the browser does and shows what it does.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh windows-x64 >/dev/null
build=build/windows-x64
scripts/prepare-wineprefix.sh "$build/wineprefix" "$build"
echo "The engine host is built ($build/src/host/tessel_iehost.exe); its channel is not built yet."
