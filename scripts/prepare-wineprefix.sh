#!/bin/sh
# Prepares the Wine prefix of a build tree once (idempotent): creates it and registers the test
# suite's stand-in components where the tree has built them.
# Usage: prepare-wineprefix.sh <prefix> <build-dir>
set -eu
prefix="$1"
build_dir="$2"
export WINEPREFIX="$prefix"
export WINEDEBUG=-all
wine=/usr/lib/wine/wine64
if [ ! -f "$prefix/.tessel-ready" ]; then
  mkdir -p "$prefix"
  "$wine" wineboot -i >/dev/null 2>&1 || true
  /usr/lib/wine/wineserver -w || true
  touch "$prefix/.tessel-ready"
fi
# Later set-up steps of the tree (registrations of test components) live in this folder.
if [ -d "$build_dir/wineprefix.d" ]; then
  for step in "$build_dir"/wineprefix.d/*.sh; do
    [ -f "$step" ] && sh "$step" "$prefix" "$build_dir"
  done
fi
# The steps ran without a display: their Wine server (and its desktop, which has no display) must
# be gone before a program that shows windows starts in this prefix, or it would join them and
# fail to create any window.
/usr/lib/wine/wineserver -w 2>/dev/null || true
exit 0
