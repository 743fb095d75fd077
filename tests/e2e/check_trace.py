#!/usr/bin/env python3
"""Checks a browser simulator trace (one JSON object a line) independently of the simulator:

  check_trace.py TRACE [--in-order ITEM ...] [--count ITEM=N ...]

Always: every line is a JSON object with a non-decreasing "t_ms"; the host was started and
exited with code 0; the session ended as passed, and that is the last line. ITEM is "in NAME"
(a message from the host) or "out NAME" (a message to it), NAME its catalogue name;
--in-order items must appear in that order (others may come between); --count gives how many
times an item appears in all.
"""
import argparse
import json
import sys


def item_of(entry):
    if "dir" in entry:
        return "%s %s" % (entry["dir"], entry.get("name") or "(unknown)")
    return None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("trace")
    parser.add_argument("--in-order", nargs="+", default=[])
    parser.add_argument("--count", nargs="+", default=[])
    args = parser.parse_args()

    errors = []
    entries = []
    with open(args.trace, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            try:
                entry = json.loads(line)
            except ValueError as e:
                errors.append("line %d is not JSON: %s" % (number, e))
                continue
            if not isinstance(entry, dict) or "t_ms" not in entry:
                errors.append("line %d has no t_ms" % number)
                continue
            entries.append(entry)
    for before, after in zip(entries, entries[1:]):
        if after["t_ms"] < before["t_ms"] - 1.0:  # arrival stamps may lead a step by a little
            errors.append("time goes back at %s" % json.dumps(after)[:120])

    events = [e for e in entries if "event" in e]
    exits = [e for e in events if e["event"] == "host_exit"]
    if not any(e["event"] == "host_started" for e in events):
        errors.append("the host was not started")
    if [e["code"] for e in exits] != [0]:
        errors.append("host exits: %s (expected one, with code 0)" % [e["code"] for e in exits])
    if not entries or entries[-1].get("event") != "session_end" or not entries[-1].get("passed"):
        errors.append("the last line is not a passed session_end")
    for entry in entries:
        if entry.get("malformed") and entry.get("dir") == "in":
            errors.append("the host sent a malformed message: %s" % json.dumps(entry)[:200])

    items = [item_of(e) for e in entries if item_of(e)]
    position = 0
    for wanted in args.in_order:
        while position < len(items) and items[position] != wanted:
            position += 1
        if position == len(items):
            errors.append("not found in order: %s (the trace has: %s)" % (wanted, items))
            break
        position += 1
    for spec in args.count:
        wanted, _, count = spec.rpartition("=")
        if items.count(wanted) != int(count):
            errors.append("%s appears %d times, expected %s" % (wanted, items.count(wanted), count))

    for error in errors:
        print("check_trace: " + error)
    if not errors:
        print("check_trace: %s: %d lines, %d messages in order" % (args.trace, len(entries), len(items)))
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
