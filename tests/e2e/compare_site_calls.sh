#!/usr/bin/env bash
# Hosts a WebBrowser control the way the engine host does (site_calls_probe.exe) twice: with the
# stand-in control of the test prefix and with Wine's own (TESSEL_WEBBROWSER=wine), and prints
# the container-site and in-place calls each made, in order, side by side, and how they differ.
# The comparison is a report: it fails only when a probe could not run to its end.
#   compare_site_calls.sh <wine-run.sh> <site_calls_probe.exe> <out-dir>
set -uo pipefail
wine_run="$1"; probe="$2"; out="$3"
mkdir -p "$out"
rc=0
for control in standin wine; do
  value=""; [ "$control" = wine ] && value=wine
  TESSEL_WEBBROWSER="$value" WINEDEBUG=-all timeout 120 "$wine_run" "$probe" \
    > "$out/$control.txt" 2> "$out/$control.stderr"
  code=$?
  if [ $code -ne 0 ] || ! grep -q '^host done' "$out/$control.txt"; then
    echo "compare_site_calls: the probe with the $control control did not finish (exit $code)"
    rc=1
  fi
done
python3 - "$out/standin.txt" "$out/wine.txt" <<'PY'
import difflib, sys
standin = [l.rstrip("\r\n") for l in open(sys.argv[1], encoding="utf-8", errors="replace")]
wine = [l.rstrip("\r\n") for l in open(sys.argv[2], encoding="utf-8", errors="replace")]
print("=== calls in order: stand-in | Wine's control")
width = max([len(l) for l in standin] + [10])
matcher = difflib.SequenceMatcher(a=standin, b=wine, autojunk=False)
for op, a1, a2, b1, b2 in matcher.get_opcodes():
    left, right = standin[a1:a2], wine[b1:b2]
    for i in range(max(len(left), len(right))):
        l = left[i] if i < len(left) else ""
        r = right[i] if i < len(right) else ""
        mark = " " if op == "equal" else "!"
        print("%s %-*s | %s" % (mark, width, l, r))
print("=== differences (- stand-in only, + Wine's control only)")
for line in difflib.unified_diff(standin, wine, "stand-in", "wine", n=1, lineterm=""):
    print(line)
PY
exit $rc
