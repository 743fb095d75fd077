#!/usr/bin/env bash
# Checks that a Windows tree's program is a GUI image of the expected machine, built for ASLR and
# DEP, and carries its resources: version block 1.0.0.1, the asInvoker manifest and the two
# strings of language 2052.
# Usage: check-images.sh <build-dir> <i386|x86-64>
set -euo pipefail
dir="$1"; machine="$2"
exe="$dir/src/host/tessel_iehost.exe"
case "$machine" in
  i386)   expect="PE32 executable (GUI) Intel 80386"; windres=i686-w64-mingw32-windres ;;
  x86-64) expect="PE32+ executable (GUI) x86-64"; windres=x86_64-w64-mingw32-windres ;;
  *) echo "unknown machine $machine"; exit 2 ;;
esac
info=$(file -b "$exe")
case "$info" in
  "$expect"*) ;;
  *) echo "$exe: expected '$expect', got '$info'"; exit 1 ;;
esac
rc=$("$windres" -i "$exe" -O rc)
for marker in 'FILEVERSION 1, 0, 0, 1' 'PRODUCTVERSION 1, 0, 0, 1' 'level=""asInvoker""' \
              'uiAccess=""false""' 'LANGUAGE 4, 2' '  102, L"' '  103, L"' 'RT_GROUP_ICON'; do
  if ! grep -qF -- "$marker" <<<"$rc"; then
    echo "$exe: resource marker '$marker' missing"; exit 1
  fi
done
# ASLR and DEP: the image is relocatable and carries its relocations, its data is not executable;
# a 64-bit image also takes high-entropy addresses.
case "$machine" in
  i386)   objdump=i686-w64-mingw32-objdump; flags="DYNAMIC_BASE NX_COMPAT" ;;
  x86-64) objdump=x86_64-w64-mingw32-objdump; flags="DYNAMIC_BASE NX_COMPAT HIGH_ENTROPY_VA" ;;
esac
headers=$("$objdump" -p "$exe")
for flag in $flags; do
  if ! grep -qw -- "$flag" <<<"$headers"; then
    echo "$exe: DllCharacteristics lack $flag"; exit 1
  fi
done
if ! "$objdump" -h "$exe" | grep -qw '\.reloc'; then
  echo "$exe: no .reloc section (ASLR cannot move the image)"; exit 1
fi
echo "$exe: $info; version 1.0.0.1, asInvoker manifest, strings 102/103 (2052), icon; $flags, relocations"
