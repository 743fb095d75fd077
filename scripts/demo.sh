#!/usr/bin/env bash
# The program's main job, as far as it goes today: a browser starts the engine host, opens a tab
# and asks it to show a page served on 127.0.0.1. The browser is played by the browser simulator
# (browser_sim.exe, tools/browser_sim) running the bundled scenario
# tools/browser_sim/scenarios/demo.scenario; the page comes from the test suite's loopback server.
# Prints the simulator's steps and summary, the messages of the trace, and where the trace, the
# screenshot and the host's debug.log are; last, the path of report.html, the whole session as one
# page (tools/browser_sim/make_report.py).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
build=build/windows-x64
out="$PWD/$build/demo"
echo "=== building the engine host, the browser simulator and the stand-in control ($build)"
# The prefix set-up registers the stand-in WebBrowser control (tools/standin_control) in
# the demo's prefix: Wine's own control builds no page here, the stand-in loads and paints it, so
# a tab that shows a page shows it in the screenshot.
scripts/build.sh windows-x64 --target tessel_iehost browser_sim standin_control >/dev/null
scripts/prepare-wineprefix.sh "$PWD/$build/wineprefix" "$PWD/$build"
rm -rf "$out"
mkdir -p "$out"
windows_path() { printf 'Z:%s' "$(realpath -m "$1" | sed 's|/|\\|g')"; }

echo "=== the browser simulator runs demo.scenario against tessel_iehost.exe under Wine"
echo "    (pages from tools/browser_sim/scenarios/site on 127.0.0.1)"
# Wine's own processes are ended before the X display goes away, so they do not complain about it.
set +e
WINEPREFIX_TO_END="$PWD/$build/wineprefix" xvfb-run -a -s "-screen 0 1280x1024x24" sh -c \
  '"$@"; rc=$?; WINEPREFIX="$WINEPREFIX_TO_END" /usr/lib/wine/wineserver -k 2>/dev/null; exit $rc' \
  demo tests/support/with_http_server.sh tools/browser_sim/scenarios/site "$out/http_requests.jsonl" \
  env WINEDEBUG=-all "$build/wine-run.sh" "$build/tools/browser_sim/browser_sim.exe" \
  "--scenario=$(windows_path tools/browser_sim/scenarios/demo.scenario)" \
  "--out=$(windows_path "$out")"
rc=$?
set -e

echo
echo "=== the messages of the trace (time in ms, direction, name, routing id)"
python3 - "$out/trace.jsonl" <<'PY' || true
import json, sys
for line in open(sys.argv[1], encoding="utf-8"):
    entry = json.loads(line)
    if "dir" in entry:
        arrow = "host -> browser" if entry["dir"] == "in" else "browser -> host"
        reply = " (reply)" if entry.get("reply") else ""
        print("  %9.1f  %s  %s%s  routing %d" % (entry["t_ms"], arrow, entry.get("name") or "?",
                                                 reply, entry["routing"]))
PY
requests=$(wc -l < "$out/http_requests.jsonl" 2>/dev/null || echo 0)
echo
echo "=== where things are"
echo "  trace (one JSON line per message and event): $out/trace.jsonl"
echo "  screenshot of the browser's frame window:    $out/screenshot.png"
echo "  the host's debug.log:                        $out/host/debug.log$([ -s "$out/host/debug.log" ] || echo ' (empty: nothing unusual happened)')"
echo "  HTTP requests the loopback server saw:       $requests ($out/http_requests.jsonl)"
echo
echo "=== the session as one page: steps, timeline, decoded messages, screenshot, logs"
if python3 tools/browser_sim/make_report.py "$out/trace.jsonl"; then
  echo "  open in a browser: $out/report.html"
else
  echo "  no report: the trace could not be read"
fi
exit $rc
