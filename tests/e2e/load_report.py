#!/usr/bin/env python3
"""Reads the trace of the views load scenario (make_load_scenario.py) and prints its figures:
the host's handles, threads, private bytes and heap bytes before the rounds, with each round's
views open, once they have navigated and after each round; per view, the private bytes and threads
a view costs; the time from ViewMsg_CreateView to ViewHostMsg_RenderViewReady and to the control's
activation in place (the stand-in's OnInPlaceActivate, timed on the simulator's clock), median and
worst; the time from each ViewMsg_Navigate to the view's end of loading with all the round's views
navigating at once, median, 95th percentile and worst.

It checks every view's messages (one ready, one UpdateRect of the size it was given), the messages
of every navigation (navigation.py), that no two views' messages carry the same page id, and that
the figures after rounds 2 and on stay within 5% of round 1's (handles net of the sockets of the
engine's connection pool); timings are printed, never checked.

  load_report.py TRACE [--tolerance 0.05]
"""
import argparse
import json
import os
import statistics
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import navigation  # noqa: E402


def find_key(value, key):
    if isinstance(value, dict):
        if key in value:
            return value[key]
        value = list(value.values())
    if isinstance(value, list):
        for item in value:
            found = find_key(item, key)
            if found is not None:
                return found
    return None


# Under Wine every page the stand-in control loads over the network (on a thread of its own,
# through urlmon: tools/standin_control/page_loader.cc) leaves one 32-byte record behind in a list
# of urlmon's (its head in urlmon.dll's data; the records {0, NULL, list links}, as urlmon keeps per
# thread), in the heap of Wine's own C runtime. Measured by walking the heaps: exactly one record a
# page load, while the heap the host and the stand-in allocate from stays flat, and without
# navigation all heaps stay flat to the byte. That is the test's stand-in on this platform, not the
# host, so the rounds' heap bytes are judged net of it.
STANDIN_PAGE_LOAD_HEAP_BYTES = 32


def net_of_sockets(figures, round_number):
    """The figures with the handles counted net of the host's sockets. Under Wine each connection
    the engine keeps in its HTTP connection pool is one socket handle, held a minute or two after
    its last request whatever the host does, so the pool's size at the moment of measuring (how
    many requests overlapped lately) moves the count by several handles either way."""
    f = dict(figures)
    sockets = f.get("socket_handles", -1)
    if f.get("handles", -1) >= 0 and sockets >= 0:
        f["handles"] -= sockets
        print("round %d: handles %d, %d net of %d sockets (%s)" %
              (round_number, figures["handles"], f["handles"], sockets,
               f.get("handle_types", "")))
    return f


def standin_page_loads(entries, after_ms, until_ms):
    """The pages the stand-in loaded from the network between two moments (its DocumentComplete
    events for a top frame at an http address, on the simulator's clock)."""
    return sum(1 for e in entries
               if e.get("event") == "control_log" and e.get("kind") == "event"
               and e.get("name") == "DocumentComplete"
               and e.get("fields", "").startswith("frame=top url=http")
               and after_ms < e.get("logged_ms", -1) <= until_ms)


def report_navigation_times(views_navigations, created):
    """Prints the times from ViewMsg_Navigate to the view's end of loading, all the round's views
    navigating at once: new pages, and history requests to the host's own end of loading (the page
    from the browser's history) and to the control's (its travel done); then how long each step of
    all the round's views took, from the first request to the last view's end of loading."""
    rounds = {}  # routing -> round (the views of round r are numbered from r * 1000)
    for routing, _ in created:
        rounds[routing] = routing // 1000
    new_pages, replays, travels = [], [], []
    steps = {}  # (round, k) -> [first request, last end]
    for routing, navigations in views_navigations.items():
        for k, nav in enumerate(navigations):
            if nav.done_ms is None:
                continue
            if nav.history:
                travels.append(nav.done_ms - nav.sent_ms)
                if nav.first_stop_ms is not None:
                    replays.append(nav.first_stop_ms - nav.sent_ms)
            else:
                new_pages.append(nav.done_ms - nav.sent_ms)
            step = steps.setdefault((rounds.get(routing, 0), k), [nav.sent_ms, nav.done_ms])
            step[0] = min(step[0], nav.sent_ms)
            step[1] = max(step[1], nav.done_ms)
    print("ViewMsg_Navigate -> ViewHostMsg_DidStopLoading, the round's views at once:")
    print("  new page:                    " + navigation.describe_times(new_pages))
    print("  history, host's own stop:    " + navigation.describe_times(replays))
    print("  history, control travelled:  " + navigation.describe_times(travels))
    step_times = [end - start for start, end in steps.values()]
    print("  one step of all the round's views: " + navigation.describe_times(step_times))
    by_round = {}
    for (r, _), (start, end) in steps.items():
        span = by_round.setdefault(r, [start, end])
        span[0], span[1] = min(span[0], start), max(span[1], end)
    for r in sorted(by_round):
        count = sum(len(views_navigations[v]) for v in views_navigations if rounds.get(v) == r)
        seconds = (by_round[r][1] - by_round[r][0]) / 1000
        print("  round %d: %d navigations in %.1f s (%.0f a second)" %
              (r, count, seconds, count / seconds if seconds > 0 else 0))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("trace")
    parser.add_argument("--tolerance", type=float, default=0.05)
    args = parser.parse_args()
    entries = [json.loads(line) for line in open(args.trace, encoding="utf-8")]

    figures = {}
    created = []  # (routing, t_ms) in creation order
    ready = {}
    update_rects = {}
    activations = []  # logged_ms of each OnInPlaceActivate, in log order
    destroyed = []  # logged_ms of each control's destruction
    closes = []  # t_ms of each ViewMsg_CloseView
    for e in entries:
        if e.get("event") == "host_figures":
            figures[e["label"]] = e
        elif e.get("event") == "control_log" and e.get("kind") == "site" \
                and e.get("name") == "OnInPlaceActivate":
            activations.append((e["seq"], e["logged_ms"]))
        elif e.get("event") == "control_log" and e.get("kind") == "call" \
                and e.get("name") == "Destroyed":
            destroyed.append(e["logged_ms"])
        elif e.get("dir") == "out" and e.get("name") == "ViewMsg_CloseView":
            closes.append(e["t_ms"])
        elif e.get("dir") == "out" and e.get("name") == "ViewMsg_CreateView":
            created.append((find_key(e.get("params"), "routing_id"), e["t_ms"]))
        elif e.get("dir") == "in" and e.get("name") == "ViewHostMsg_RenderViewReady":
            ready.setdefault(e["routing"], []).append(e["t_ms"])
        elif e.get("dir") == "in" and e.get("name") == "ViewHostMsg_UpdateRect":
            update_rects.setdefault(e["routing"], []).append(e)
    activations.sort()
    failures = []

    # Every view's messages: one ready; each view of the rounds one UpdateRect.
    for routing, _ in created:
        if len(ready.get(routing, [])) != 1:
            failures.append("view %s: %d ViewHostMsg_RenderViewReady" %
                            (routing, len(ready.get(routing, []))))
        if routing != 1 and len(update_rects.get(routing, [])) != 1:
            failures.append("view %s: %d ViewHostMsg_UpdateRect" %
                            (routing, len(update_rects.get(routing, []))))

    # Timings: the k-th activation in the log belongs to the k-th view created (one at a time).
    to_ready, to_active = [], []
    for k, (routing, t) in enumerate(created):
        if ready.get(routing):
            to_ready.append(ready[routing][0] - t)
        if k < len(activations) and activations[k][1] >= 0:
            to_active.append(activations[k][1] - t)

    def describe(values):
        if not values:
            return "no figures"
        return "median %.1f ms, worst %.1f ms over %d views" % (
            statistics.median(values), max(values), len(values))

    print("ViewMsg_CreateView -> ViewHostMsg_RenderViewReady: " + describe(to_ready))
    print("ViewMsg_CreateView -> control active in place:      " + describe(to_active))

    # Navigations: every view's messages, page ids apart from every other view's, and the times
    # with the round's views navigating at once.
    views_navigations = navigation.navigations_by_view(entries)
    navigation_failures = navigation.check_views(entries, views_navigations)
    if views_navigations:
        report_navigation_times(views_navigations, created)
    failures += navigation_failures

    # private_bytes is the system's counter, printed for reference: under Wine it also counts the
    # Unix side of the process and moves by megabytes between two quiet moments. The committed
    # private regions of the address space are what the rounds are judged on.
    keys = ("handles", "threads", "committed_private_bytes", "heap_bytes")
    shown = ("handles", "threads", "private_bytes", "committed_private_bytes", "heap_bytes")
    print("%-17s %10s %10s %16s %24s %12s" % (("figure",) + shown))
    rounds = sorted(int(label[5:]) for label in figures
                    if label.startswith("round") and label[5:].isdigit())
    for label in ["baseline"] + [x for r in rounds
                                 for x in ("round%d_open" % r, "round%d_navigated" % r,
                                           "round%d" % r)]:
        if label in figures:
            f = figures[label]
            print("%-17s %10d %10d %16d %24d %12d" %
                  ((label,) + tuple(f.get(k, -1) for k in shown)))
    views = len([r for r, _ in created if r != 1]) // max(len(rounds), 1)
    if "baseline" in figures and "round1_open" in figures and views:
        base, full = figures["baseline"], figures["round1_open"]
        print("per view (round 1 open vs baseline, %d views): %.0f private bytes (%.0f committed), "
              "%.0f heap bytes, %.2f threads, %.2f handles" % (
                  views, (full["private_bytes"] - base["private_bytes"]) / views,
                  (full["committed_private_bytes"] - base["committed_private_bytes"]) / views,
                  (full["heap_bytes"] - base["heap_bytes"]) / views,
                  (full["threads"] - base["threads"]) / views,
                  (full["handles"] - base["handles"]) / views))

    # Controls released in each round (a control thread ended by the watchdog leaves its control
    # unreleased): those destroyed between the round's first close and its closing figures.
    previous_end = -1
    for r in rounds:
        end = figures["round%d" % r]["t_ms"]
        round_closes = [t for t in closes if previous_end < t <= end]
        if round_closes:
            released = [t for t in destroyed if min(round_closes) <= t <= end]
            print("round %d: %d views closed, %d controls released" %
                  (r, len(round_closes), len(released)))
        previous_end = end

    if len(rounds) < 2 or "round1" not in figures:
        failures.append("the trace has no figures of two rounds")
    else:
        first = net_of_sockets(figures["round1"], 1)
        for r in rounds[1:]:
            f = net_of_sockets(figures["round%d" % r], r)
            if f.get("heap_bytes", -1) >= 0:
                loads = standin_page_loads(entries, first["t_ms"], f["t_ms"])
                if loads:
                    f["heap_bytes"] -= loads * STANDIN_PAGE_LOAD_HEAP_BYTES
                    print("round %d: heap bytes %d, %d net of the stand-in's %d page loads since "
                          "round 1 (%d bytes each)" % (r, figures["round%d" % r]["heap_bytes"],
                                                       f["heap_bytes"], loads,
                                                       STANDIN_PAGE_LOAD_HEAP_BYTES))
            for k in keys:
                if first.get(k, -1) < 0 or f.get(k, -1) < 0:
                    failures.append("round %d: %s was not measured" % (r, k))
                elif abs(f[k] - first[k]) > first[k] * args.tolerance:
                    failures.append("round %d: %s %d is more than %.0f%% from round 1's %d" %
                                    (r, k, f[k], args.tolerance * 100, first[k]))
    for failure in failures:
        print("load_report: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
