#!/usr/bin/env python3
"""Checks a browser simulator trace (one JSON object a line) independently of the simulator:

  check_trace.py TRACE [--in-order ITEM ...] [--count ITEM=N ...] [--fields ITEM FIELD=VALUE ...]...
                       [--png FILE --png-colour R,G,B]

Always: every line is a JSON object with a "t_ms" (arrival times of the host's messages, and
the times of the other lines, each never going back); the host was started and
exited with code 0; the session ended as passed, and that is the last line. ITEM is "in NAME"
(a message from the host) or "out NAME" (a message to it), NAME its catalogue name, or
"event NAME" (a line of the simulator's own: host_started, pipe_closed, channel_error, host_exit);
--in-order items must appear in that order (others may come between); --count gives how many
times an item appears in all; --fields (once per item) says what the first line of that item holds:
FIELD=VALUE compares the line's FIELD as written (text as it is, anything else as JSON, so
params=[] or id=0). --sequence STEP ... is exact: every line whose item is named in a STEP, in
trace order, matches the STEPs one to one; a STEP is one argument, the item and then
FIELD=VALUE conditions on the message's parameters ("in ViewHostMsg_UpdateState 1=3
2=backforward": positional parameters from 1, "3.width=0" a field of the third; "in ViewHostMsg_FrameNavigate page_id=3": a field
of the record that is the message's only parameter; "routing=1": the message's routing id). --png names a screenshot beside the trace that must be a PNG as the
simulator writes them (8-bit RGB, rows unfiltered) holding at least 1000 pixels of --png-colour.
"""
import argparse
import json
import os
import struct
import sys
import zlib


def item_of(entry):
    if "dir" in entry:
        return "%s %s" % (entry["dir"], entry.get("name") or "(unknown)")
    if entry.get("event") in ("host_started", "pipe_closed", "channel_error", "host_exit"):
        return "event " + entry["event"]
    return None


def field_text(value):
    return value if isinstance(value, str) else json.dumps(value, separators=(",", ":"))


def count_colour(path, colour):
    """Pixels of exactly colour (r, g, b) in a PNG written by the simulator."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    pos, width, height, idat = 8, 0, 0, b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if zlib.crc32(data[pos + 4:pos + 8 + length]) != struct.unpack(">I", data[pos + 8 + length:pos + 12 + length])[0]:
            raise ValueError("bad CRC in %s" % kind)
        if kind == b"IHDR":
            width, height = struct.unpack(">II", body[:8])
            if body[8:10] != b"\x08\x02":
                raise ValueError("not 8-bit RGB")
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * 3 + 1
    if len(raw) != stride * height:
        raise ValueError("%d bytes of image data for %dx%d" % (len(raw), width, height))
    wanted = bytes(colour)
    count = 0
    for y in range(height):
        row = raw[y * stride:(y + 1) * stride]
        if row[0] != 0:
            raise ValueError("row %d is filtered" % y)
        count += sum(1 for x in range(width) if row[1 + 3 * x:4 + 3 * x] == wanted)
    return count


def parameter_of(entry, field):
    """A message's parameter for a --sequence condition, or None when it has none such."""
    if field == "routing":
        return entry.get("routing")
    params = entry.get("params")
    if not isinstance(params, list):
        return None
    position, _, key = field.partition(".")
    if position.isdigit():
        index = int(position) - 1
        value = params[index] if 0 <= index < len(params) else None
        if key:
            return value.get(key) if isinstance(value, dict) else None
        return value
    if len(params) == 1 and isinstance(params[0], dict):
        return params[0].get(field)
    return None


def check_sequence(entries, steps):
    parsed = []
    for step in steps:
        words = step.split(" ")
        parsed.append((" ".join(words[:2]), [w.partition("=")[::2] for w in words[2:] if w]))
    names = {item for item, _ in parsed}
    lines = [e for e in entries if item_of(e) in names]
    shown = ["%s %s" % (item_of(e), field_text(e.get("params"))[:160]) for e in lines]
    if len(lines) != len(parsed):
        return ["sequence: %d lines of %s, expected %d: %s" % (len(lines), sorted(names), len(parsed), shown)]
    errors = []
    for number, (entry, (item, conditions)) in enumerate(zip(lines, parsed), 1):
        if item_of(entry) != item:
            errors.append("sequence step %d is %s, expected %s: %s" % (number, item_of(entry), item, shown))
            break
        for field, value in conditions:
            actual = parameter_of(entry, field)
            if actual is None or field_text(actual) != value:
                errors.append("sequence step %d (%s): %s is %s, expected %s" % (
                    number, item, field, None if actual is None else field_text(actual), value))
    return errors


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("trace")
    parser.add_argument("--in-order", nargs="+", default=[])
    parser.add_argument("--count", nargs="+", default=[])
    parser.add_argument("--fields", nargs="+", action="append", default=[])
    parser.add_argument("--sequence", nargs="+", action="append", default=[])
    parser.add_argument("--png")
    parser.add_argument("--png-colour")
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
    # Messages from the host carry their arrival time, stamped before they are handled; the other
    # lines carry the time they were written. Each kind alone never goes back.
    for kind in (True, False):
        times = [e["t_ms"] for e in entries if (e.get("dir") == "in") == kind]
        for before, after in zip(times, times[1:]):
            if after < before:
                errors.append("time goes back from %.3f to %.3f" % (before, after))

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

    for wanted, *conditions in args.fields:
        first = next((e for e in entries if item_of(e) == wanted), None)
        if first is None:
            errors.append("no %s to check the fields of" % wanted)
            continue
        for condition in conditions:
            field, _, value = condition.partition("=")
            if field not in first:
                errors.append("%s has no field %s: %s" % (wanted, field, json.dumps(first)))
            elif field_text(first[field]) != value:
                errors.append("%s: %s is %s, expected %s" % (wanted, field, field_text(first[field]), value))

    for steps in args.sequence:
        errors.extend(check_sequence(entries, steps))

    if args.png:
        path = os.path.join(os.path.dirname(args.trace), args.png)
        colour = [int(c) for c in args.png_colour.split(",")]
        try:
            pixels = count_colour(path, colour)
            if pixels < 1000:
                errors.append("%s has %d pixels of colour %s" % (path, pixels, colour))
        except (OSError, ValueError) as e:
            errors.append("%s: %s" % (path, e))

    for error in errors:
        print("check_trace: " + error)
    if not errors:
        print("check_trace: %s: %d lines, %d messages and events in order" % (args.trace, len(entries), len(items)))
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
