#!/usr/bin/env bash
# Runs a command with the loopback test server up:
#   with_http_server.sh <root-dir> <request-log> <command...>
# The command sees TESSEL_HTTP_PORT and TESSEL_HTTP_LOG (Wine passes both to Windows programs).
set -uo pipefail
root="$1"; log="$2"; shift 2
here="$(cd "$(dirname "$0")" && pwd)"
port_file="$(mktemp -u /tmp/tessel-http-port.XXXXXX)"
: > "$log"
python3 "$here/http_server.py" --root "$root" --log "$log" --port-file "$port_file" >/dev/null 2>&1 &
server=$!
for _ in $(seq 1 100); do [ -s "$port_file" ] && break; sleep 0.05; done
if [ ! -s "$port_file" ]; then echo "test server did not start"; kill "$server" 2>/dev/null; exit 1; fi
export TESSEL_HTTP_PORT="$(cat "$port_file")"
export TESSEL_HTTP_LOG="$log"
rm -f "$port_file"
"$@"
rc=$?
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
exit $rc
