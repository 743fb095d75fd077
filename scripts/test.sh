#!/usr/bin/env bash
# Builds the three trees and runs every test: the native core tests (plain and under ASan/UBSan),
# the 32-bit Windows build (compiled and linked only: 32-bit code cannot run on these machines),
# and the 64-bit Windows tests under Wine with one Xvfb display. Ends with ctest's summary.
set -uo pipefail
cd "$(dirname "$0")/.."
start=$(date +%s)
scripts/setup.sh || exit 1

failed=()
step() {  # step <name> <command...>
  local name="$1"; shift
  echo "=== $name"
  if ! "$@"; then failed+=("$name"); fi
}

step "build native" scripts/build.sh native
step "test native" ctest --preset native
step "build native-asan" scripts/build.sh native-asan
step "test native-asan" ctest --preset native-asan
step "build windows-x86" scripts/build.sh windows-x86
step "check windows-x86 images" scripts/check-images.sh build/windows-x86 i386
step "build windows-x64" scripts/build.sh windows-x64
step "check windows-x64 images" scripts/check-images.sh build/windows-x64 x86-64

echo "=== elapsed before the Wine tests: $(( $(date +%s) - start )) s"
if [ ${#failed[@]} -gt 0 ]; then
  echo "=== failed so far: ${failed[*]}"
fi
echo "=== test windows-x64 (Wine)"
# Wine's own processes are ended before the X display goes away (else they complain after the
# summary line).
xvfb-run -a -s "-screen 0 1280x1024x24" sh -c \
  'ctest --preset windows-x64; rc=$?; WINEPREFIX="$1" /usr/lib/wine/wineserver -k 2>/dev/null; exit $rc' \
  test "$PWD/build/windows-x64/wineprefix"
rc=$?
if [ $rc -ne 0 ] || [ ${#failed[@]} -gt 0 ]; then
  exit 1
fi
exit 0
