#!/usr/bin/env bash
# Configures and builds one preset: scripts/build.sh <preset> [cmake --build args...]
# Configures every time: it is cheap, and it picks up new folders of tests and tools.
set -euo pipefail
cd "$(dirname "$0")/.."
preset="$1"; shift
# The presets compile through ccache; files with a precompiled header are cached only with these.
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
# Paths below the checkout are hashed relative to it, and the build folder is left out of the
# hash, so another clone of the same sources (CI's, a worktree) reuses the cached objects.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" "$@"
