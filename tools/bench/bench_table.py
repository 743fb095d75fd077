#!/usr/bin/env python3
"""Prints every benchmark figure in one table: the Pickle costs from pickle_bench's JSON (CPU time
per operation, beside memcpy of the same bytes) and the channel's figures under Wine from
ipc_timing --tsv (each beside the raw pipe measured in the same run).

Usage: bench_table.py <pickle_bench.json> <ipc_timing.tsv>
"""
import json
import sys


def pickle_rows(path):
    with open(path) as f:
        data = json.load(f)
    times = {}
    sizes = {}
    for b in data["benchmarks"]:
        # With repetitions only the aggregates are reported; the median is the figure.
        if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
            continue
        name = b.get("run_name", b["name"]).replace("BM_", "")
        unit = {"ns": 1.0, "us": 1e3, "ms": 1e6}[b.get("time_unit", "ns")]
        times[name] = b["cpu_time"] * unit
        sizes[name] = int(b.get("bytes", 0))
    rows = []
    for message, label in (("FrameNavigate", "ViewHostMsg_FrameNavigate"),
                           ("Blob64K", "64 KiB blob (ViewMsg_InputEvent)")):
        memcpy = times.get(message + "_Memcpy")
        if memcpy is None:
            continue
        size = sizes.get(message + "_Memcpy", 0)
        for op in ("Build", "Read", "Copy"):
            t = times.get(message + "_" + op)
            if t is None:
                continue
            rows.append(("pickle: %s %s, %d B" % (label, op.lower(), size), "%.0f ns" % t,
                         "memcpy %.1f ns" % memcpy, "%.1fx memcpy" % (t / memcpy), "-"))
    return rows


def timing_rows(path):
    rows = []
    pingpong = None
    roundtrip = None
    cookiequery = None
    with open(path) as f:
        for line in f:
            fields = line.rstrip("\n").split("\t")
            if fields[0] == "throughput":
                size, raw_mbps, ch_mbps, raw_rate, ch_rate, ratio = fields[1:7]
                size = int(size)
                label = "%d KiB" % (size // 1024) if size >= 1024 else "%d B" % size
                rows.append(("channel throughput, %s payload" % label,
                             "%s MB/s (%s msg/s)" % (ch_mbps, ch_rate),
                             "raw write loop %s MB/s (%s msg/s)" % (raw_mbps, raw_rate),
                             "%s of raw" % ratio, ">= 0.9"))
            elif fields[0] == "pingpong":
                pingpong = float(fields[1])
            elif fields[0] == "roundtrip":
                roundtrip = tuple(float(x) for x in fields[1:4])
            elif fields[0] == "cookiequery":
                cookiequery = tuple(float(x) for x in fields[1:4])
    if roundtrip:
        raw_us, channel_us, multiple = roundtrip
        rows.append(("GetCookies synchronous round trip", "%.1f us" % channel_us,
                     "raw ping-pong %.1f us" % raw_us, "%.2fx raw" % multiple, "<= 1.25"))
    elif pingpong is not None:
        rows.append(("raw ping-pong (GetCookies sizes)", "%.1f us" % pingpong, "-", "-", "-"))
    if cookiequery:
        raw_us, query_us, multiple = cookiequery
        rows.append(("cookie query of a control thread (intercepted getter)", "%.1f us" % query_us,
                     "raw ping-pong %.1f us" % raw_us, "%.2fx raw" % multiple, "-"))
    return rows


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    rows = timing_rows(sys.argv[2]) + pickle_rows(sys.argv[1])
    header = ("figure", "measured", "limit (same run)", "ratio", "aim")
    widths = [max(len(r[i]) for r in rows + [header]) for i in range(len(header))]
    line = lambda r: "| " + " | ".join(c.ljust(w) for c, w in zip(r, widths)) + " |"
    print(line(header))
    print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
    for r in rows:
        print(line(r))


if __name__ == "__main__":
    main()
