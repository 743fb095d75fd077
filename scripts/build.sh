#!/usr/bin/env bash
# Configures and builds one preset: scripts/build.sh <preset> [cmake --build args...]
# Configures every time: it is cheap, and it picks up new folders of tests and tools.
set -euo pipefail
cd "$(dirname "$0")/.."
preset="$1"; shift
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" "$@"
