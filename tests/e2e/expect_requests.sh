#!/usr/bin/env bash
# Runs a command, then checks that the loopback test server's request log holds a GET of each
# path: expect_requests.sh <request-log> <path>... -- <command...>
set -uo pipefail
log="$1"; shift
paths=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do paths+=("$1"); shift; done
shift
"$@"
rc=$?
for path in "${paths[@]}"; do
  if ! python3 -c 'import json, sys
sys.exit(0 if any(e.get("method") == "GET" and e.get("path") == sys.argv[2]
                  for e in map(json.loads, open(sys.argv[1], encoding="utf-8"))) else 1)' \
       "$log" "$path"; then
    echo "expect_requests: no GET $path reached the server ($log)"
    rc=1
  else
    echo "expect_requests: GET $path reached the server"
  fi
done
exit $rc
