#!/usr/bin/env bash
# Runs a command, then checks request headers in the loopback test server's log:
#   expect_request_headers.sh <request-log> "<path> <Name>=<value>" "<path> <Name>~=<part>"
#                             "<path> no <Name>" ... -- <command...>
# Each check looks at the first GET of the path; each header the server saw is printed.
set -uo pipefail
log="$1"; shift
checks=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do checks+=("$1"); shift; done
shift
"$@"
rc=$?
python3 - "$log" "${checks[@]}" <<'PY' || rc=1
import json, sys
entries = [json.loads(line) for line in open(sys.argv[1], encoding="utf-8") if line.strip()]
failed = False
for check in sys.argv[2:]:
    path, _, rule = check.partition(" ")
    hits = [e for e in entries if e.get("method") == "GET" and e.get("path") == path]
    if not hits:
        print("expect_request_headers: no GET %s reached the server" % path)
        failed = True
        continue
    headers = {k.lower(): v for k, v in hits[0]["headers"]}
    if rule.startswith("no "):
        name = rule[3:]
        ok = name.lower() not in headers
        seen = headers.get(name.lower(), "(none)")
    elif "~=" in rule:
        name, part = rule.split("~=", 1)
        seen = headers.get(name.lower())
        ok = seen is not None and part in seen
    else:
        name, value = rule.split("=", 1)
        seen = headers.get(name.lower())
        ok = seen == value
    print("expect_request_headers: %s %s: %s (%s: %s)" % (path, rule, "ok" if ok else "FAILED", name, seen))
    failed = failed or not ok
sys.exit(1 if failed else 0)
PY
exit $rc
