#!/usr/bin/env python3
"""Writes one browser simulator session as a page a person can read: report.html beside its trace.

    make_report.py TRACE [--out FILE] [--http-log FILE] [--debug-log FILE]

TRACE is a session's trace.jsonl (tools/browser_sim/trace_writer.h). The page holds the session's
title and outcome, its steps with what each expectation found, every message both ways and every
event on one time axis (decoded fields as the trace carries them), the screenshots the session
took, the loopback server's request log and the host's debug.log. By default the request log is
http_requests.jsonl and the debug log host/debug.log, both beside the trace; missing ones are
reported as missing.

The page is one self-contained file: inline style and script, screenshots as data: URIs, nothing
fetched (its content security policy forbids any load). Everything the trace, the host or a page
supplied is escaped; the page reads the same without its script, which only adds a text filter.

Exit codes: 0 written, 2 the trace could not be read or the page not written.
"""

import argparse
import base64
import hashlib
import html
import json
import math
import os
import re
import sys
import tempfile

ROUTING_NONE = -2
ROUTING_CONTROL = 0x7FFFFFFF

# A session with more steps than this shows its step table folded.
LONG_STEP_LIST = 80

# Records nested deeper than this are not shown (no message's record comes close).
MAX_DEPTH = 24

# Above this size a debug.log is shown by its head and tail.
DEBUG_LOG_LIMIT = 512 * 1024

# Timeline categories: (key, label). Each timeline row carries one as its class "c-<key>".
CATEGORIES = [
    ("out", "browser \u2192 host"),
    ("in", "host \u2192 browser"),
    ("step", "steps"),
    ("check", "outcomes"),
    ("host", "host process"),
    ("window", "windows and keys"),
    ("control", "control log"),
    ("note", "notes and screenshots"),
    ("other", "other"),
]

EVENT_CATEGORY = {
    "session_start": "note", "session_end": "check", "note": "note", "screenshot": "note",
    "step": "step", "failure": "check", "looked_for": "check",
    "host_started": "host", "host_exit": "host", "pipe_closed": "host", "channel_error": "host",
    "host_figures": "host",
    "window": "window", "window_message": "window", "window_post": "window", "key": "window",
    "control_request": "window", "control_log": "control",
}

_CONTROL_CHARS = re.compile(r"[\x00-\x08\x0b\x0c\x0e-\x1f\x7f]")


def esc(value):
    """Text for HTML: markup characters escaped, invisible control characters shown as \\xNN."""
    text = html.escape(str(value), quote=True)
    return _CONTROL_CHARS.sub(lambda m: "\\x%02x" % ord(m.group()), text)


def fmt_ms(ms):
    return "%.1f" % ms if number(ms) is not None else "?"


def fmt_duration(ms):
    if number(ms) is None:
        return "?"
    if ms >= 10000:
        return "%.1f s" % (ms / 1000)
    if ms >= 100:
        return "%.0f ms" % ms
    return "%.2f ms" % ms


def routing_label(routing):
    if routing == ROUTING_NONE:
        return "%d (none)" % routing
    if routing == ROUTING_CONTROL:
        return "%d (control)" % routing
    return str(routing)


# --- Reading -----------------------------------------------------------------------------------


def read_jsonl(path):
    """The objects of a JSON-lines file and, apart, the lines that are not one (number, text)."""
    entries, unreadable = [], []
    with open(path, "rb") as f:
        for line_number, raw in enumerate(f, 1):
            text = raw.decode("utf-8", "replace").rstrip("\r\n")
            if not text.strip():
                continue
            try:
                value = json.loads(text)
            except (ValueError, RecursionError):
                value = None
            if isinstance(value, dict):
                value["_line"] = line_number
                entries.append(value)
            else:
                unreadable.append((line_number, text))
    return entries, unreadable


def is_message(entry):
    return "dir" in entry and "event" not in entry


def step_kind(text):
    """What a step is, from its words as written in the scenario."""
    if text.startswith("look for "):
        return "look"
    if text.startswith("expect "):
        return "expect"
    if text.split(" ", 1)[0] in ("note", "title"):
        return "note"
    return "action"


def number(value):
    """value if it is a finite number, else None."""
    if isinstance(value, bool) or not isinstance(value, (int, float)):
        return None
    return value if math.isfinite(value) else None


class Session:
    """What the trace says happened, gathered for the page."""

    def __init__(self, entries, unreadable):
        self.entries = entries
        self.unreadable = unreadable
        self.title = None
        self.start = None
        self.end = None
        self.steps = []  # dicts: entry, kind, outcome, detail
        self.step_of = {}  # id(step entry) -> its dict
        self.loose_failures = []  # failure entries that name no step that ran
        self.messages = []
        self.replies = {}  # id(request entry) -> reply entry, and id(reply) -> request
        self.host_started = None
        self.host_exit = None
        self.screenshots = []
        self.counts = {}  # (dir, name) -> count
        self._analyse()

    def _analyse(self):
        last_step_of_line = {}
        open_requests = {}
        for entry in self.entries:
            event = entry.get("event")
            if is_message(entry):
                self.messages.append(entry)
                key = (entry.get("dir"), entry.get("name") or "(unknown type %s)" % entry.get("type"))
                self.counts[key] = self.counts.get(key, 0) + 1
                msg_id = entry.get("id")
                if msg_id is not None and not entry.get("reply"):
                    open_requests[(entry.get("dir"), msg_id)] = entry
                elif msg_id is not None:
                    asker = "out" if entry.get("dir") == "in" else "in"
                    request = open_requests.pop((asker, msg_id), None)
                    if request is not None:
                        self.replies[id(request)] = entry
                        self.replies[id(entry)] = request
                continue
            if event == "session_start" and self.start is None:
                self.start = entry
                self.title = entry.get("title")
            elif event == "session_end":
                self.end = entry
            elif event == "step":
                text = str(entry.get("text", ""))
                step = {"entry": entry, "kind": step_kind(text), "outcome": None, "detail": ""}
                self.steps.append(step)
                self.step_of[id(entry)] = step
                last_step_of_line[entry.get("line")] = step
            elif event == "failure":
                step = last_step_of_line.get(entry.get("line"))
                if step is not None and step["outcome"] != "failed":
                    step["outcome"] = "failed"
                    step["detail"] = str(entry.get("reason", ""))
                else:
                    self.loose_failures.append(entry)
            elif event == "looked_for":
                step = last_step_of_line.get(entry.get("line"))
                if step is not None and step["outcome"] is None:
                    seen = entry.get("seen") is True
                    step["outcome"] = "seen" if seen else "not seen"
                    step["detail"] = "" if seen else str(entry.get("why", ""))
            elif event == "host_started" and self.host_started is None:
                self.host_started = entry
            elif event == "host_exit":
                self.host_exit = entry
            elif event == "screenshot":
                self.screenshots.append(entry)
        # Steps with no outcome in the trace: done, unless the trace stops before the session ended
        # while the last of them was still running.
        for index, step in enumerate(self.steps):
            if step["outcome"] is not None:
                continue
            finished = self.end is not None or index + 1 < len(self.steps)
            if not finished:
                step["outcome"] = "unfinished"
            elif step["kind"] == "expect":
                step["outcome"] = "met"
            elif step["kind"] == "look":
                step["outcome"] = "no outcome traced"
            else:
                step["outcome"] = "done"

    @property
    def passed(self):
        return self.end is not None and self.end.get("passed") is True

    def outcome_counts(self):
        counts = {}
        for step in self.steps:
            if step["kind"] in ("expect", "look") or step["outcome"] in ("failed", "unfinished"):
                counts[step["outcome"]] = counts.get(step["outcome"], 0) + 1
        return counts

    def session_failures(self):
        """Why the session failed, where no step's failure says it: from what the trace shows."""
        reasons = [str(f.get("reason", "")) for f in self.loose_failures]
        code = self.host_exit.get("code") if self.host_exit else None
        if number(code) is not None and code != 0:
            reasons.append("the host exited with code %s" % code)
        if self.end is not None and not self.passed:
            if self.host_started is not None and self.host_exit is None:
                reasons.append("the host did not exit by itself after the pipe closed: it was ended")
            if not reasons and not any(s["outcome"] == "failed" for s in self.steps):
                reasons.append("the trace names no failing step; the simulator's printed summary says why")
        if self.end is None:
            reasons.append("the trace stops before the session ended (no session_end line)")
        return reasons

    def duration_ms(self):
        times = [e["t_ms"] for e in self.entries if number(e.get("t_ms")) is not None]
        return max(times) if times else 0.0


# --- Screenshots and files beside the trace ----------------------------------------------------

IMAGE_TYPES = [
    (b"\x89PNG\r\n\x1a\n", "image/png"),
    (b"\xff\xd8\xff", "image/jpeg"),
    (b"GIF8", "image/gif"),
    (b"BM", "image/bmp"),
]


def local_candidates(path, trace_dir):
    """Where a path the simulator wrote (a Windows path under Wine) may be on this machine."""
    unix = path.replace("\\", "/")
    candidates = []
    if re.match(r"^[zZ]:/", unix):
        candidates.append(unix[2:])  # Wine's drive Z: is the root
    elif not re.match(r"^[A-Za-z]:/", unix):
        candidates.append(os.path.join(trace_dir, unix))
    candidates.append(os.path.join(trace_dir, os.path.basename(unix)))
    return candidates


def image_data_uri(path, trace_dir):
    """(data: URI, file used) of an image file, or (None, why not)."""
    for candidate in local_candidates(path, trace_dir):
        if not os.path.isfile(candidate):
            continue
        with open(candidate, "rb") as f:
            data = f.read()
        for magic, mime in IMAGE_TYPES:
            if data.startswith(magic):
                return "data:%s;base64,%s" % (mime, base64.b64encode(data).decode("ascii")), candidate
        return None, "%s is not an image this page can show" % candidate
    return None, "not found beside the trace"


def png_size(data_uri):
    if not data_uri.startswith("data:image/png;base64,"):
        return None
    head = base64.b64decode(data_uri[len("data:image/png;base64,"):][:40])
    if len(head) >= 24 and head[12:16] == b"IHDR":
        return int.from_bytes(head[16:20], "big"), int.from_bytes(head[20:24], "big")
    return None


def read_text_file(path, limit=DEBUG_LOG_LIMIT):
    """(text, note) of a log file; a big one keeps its head and tail."""
    with open(path, "rb") as f:
        data = f.read()
    note = ""
    if len(data) > limit:
        half = limit // 2
        note = "%d bytes; the middle %d bytes are left out" % (len(data), len(data) - 2 * half)
        data = data[:half] + b"\n[...]\n" + data[-half:]
    return data.decode("utf-8", "replace"), note


# --- Rendering ---------------------------------------------------------------------------------


def render_value(value, depth=0):
    """A decoded field as HTML: records as key/value tables, short lists inline."""
    if depth > MAX_DEPTH:
        return '<span class="v-empty">\u2026</span>'
    if value is None:
        return '<span class="v-null">null</span>'
    if isinstance(value, bool):
        return '<span class="v-bool">%s</span>' % ("true" if value else "false")
    if isinstance(value, (int, float)):
        return '<span class="v-num">%s</span>' % esc(value)
    if isinstance(value, str):
        return '<span class="v-str">\u201c%s\u201d</span>' % esc(value)
    if isinstance(value, list):
        if not value:
            return '<span class="v-empty">[]</span>'
        if all(not isinstance(v, (list, dict)) for v in value) and len(value) <= 16:
            return "[" + ", ".join(render_value(v, depth + 1) for v in value) + "]"
        rows = "".join("<tr><th>%d</th><td>%s</td></tr>" % (i, render_value(v, depth + 1))
                       for i, v in enumerate(value))
        return '<table class="kv">%s</table>' % rows
    if isinstance(value, dict):
        if not value:
            return '<span class="v-empty">{}</span>'
        rows = "".join("<tr><th>%s</th><td>%s</td></tr>" % (esc(k), render_value(v, depth + 1))
                       for k, v in value.items())
        return '<table class="kv">%s</table>' % rows
    return esc(value)


def compact(value):
    """A value as one line of JSON."""
    try:
        return json.dumps(value, ensure_ascii=False, separators=(", ", ": "))
    except (ValueError, RecursionError):
        return "\u2026"


def preview(value, limit=140):
    """A one-line glimpse of a message's parameters."""
    text = compact(value)
    if len(text) > limit:
        text = text[:limit - 1] + "\u2026"
    return text


def hex_dump(raw):
    lines = []
    for offset in range(0, len(raw), 32):
        chunk = raw[offset:offset + 32]
        lines.append("%04x  %s" % (offset // 2, " ".join(chunk[i:i + 8] for i in range(0, len(chunk), 8))))
    return "\n".join(lines)


MESSAGE_HEADER_KEYS = ("type", "routing", "flags", "id", "reply", "reply_error", "malformed",
                       "payload_size")


def message_row(session, entry):
    """(category, who, what, details) cells of a message line."""
    direction = entry.get("dir")
    category = "in" if direction == "in" else "out"
    who = ('<span class="dir dir-in">host \u2192 browser</span>' if category == "in"
           else '<span class="dir dir-out">browser \u2192 host</span>')
    name = entry.get("name")
    label = esc(name) if name else "unknown type %s" % esc(entry.get("type", "?"))
    badges = []
    if entry.get("reply"):
        badges.append('<span class="badge b-reply">reply</span>')
    elif entry.get("id") is not None:
        badges.append('<span class="badge b-sync">sync</span>')
    if entry.get("reply_error"):
        badges.append('<span class="badge b-bad">reply error</span>')
    if entry.get("malformed") or not name:
        badges.append('<span class="badge b-bad">%s</span>' % ("malformed" if name else "not decoded"))
    partner = session.replies.get(id(entry))
    if partner is not None:
        delay = number(partner.get("t_ms"))
        here = number(entry.get("t_ms"))
        if delay is not None and here is not None:
            if entry.get("reply"):
                badges.append('<span class="badge b-time">%s after the request</span>'
                              % fmt_duration(here - delay))
            else:
                badges.append('<span class="badge b-time">answered in %s</span>'
                              % fmt_duration(delay - here))
    elif entry.get("id") is not None and not entry.get("reply"):
        badges.append('<span class="badge b-bad">no answer in the trace</span>')
    what = '<span class="name">%s</span> <span class="routing">routing %s</span> %s' % (
        label, esc(routing_label(entry.get("routing"))), " ".join(badges))
    params = entry.get("params")
    if params not in (None, []):
        what += '<div class="preview">%s</div>' % esc(preview(params))
    header = {k: entry[k] for k in MESSAGE_HEADER_KEYS if k in entry}
    parts = ['<table class="kv">%s</table>' % "".join(
        "<tr><th>%s</th><td>%s</td></tr>" % (esc(k), render_value(v)) for k, v in header.items())]
    if isinstance(params, list):
        if params:
            parts.append('<div class="sub">parameters</div><table class="kv params">%s</table>' % "".join(
                "<tr><th>%d</th><td>%s</td></tr>" % (i, render_value(v))
                for i, v in enumerate(params, 1)))
        else:
            parts.append('<div class="sub">no parameters</div>')
    elif params is not None:
        parts.append('<div class="sub">parameters</div>' + render_value(params))
    else:
        parts.append('<div class="sub">parameters not decoded</div>')
    extra = {k: v for k, v in entry.items()
             if k not in MESSAGE_HEADER_KEYS and k not in ("t_ms", "dir", "name", "params", "raw", "_line")}
    if extra:
        parts.append(render_value(extra))
    raw = entry.get("raw")
    if isinstance(raw, str) and raw:
        parts.append('<div class="sub">wire form (%d bytes)</div><pre class="hex">%s</pre>'
                     % (len(raw) // 2, esc(hex_dump(raw))))
    details = '<details><summary>fields</summary>%s</details>' % "".join(parts)
    return category, who, what, details


EVENT_WHO = {"host": "host", "window": "windows", "control": "control", "check": "session",
             "step": "scenario", "note": "session", "other": "?"}

def event_row(session, entry, shot_anchor):
    event = str(entry.get("event"))
    category = EVENT_CATEGORY.get(event, "other")
    who = '<span class="dir dir-ev">%s</span>' % esc(EVENT_WHO.get(category, "?"))
    fields = {k: v for k, v in entry.items() if k not in ("t_ms", "event", "_line")}
    text = ""
    details = ""
    if event == "step":
        step = session.step_of.get(id(entry))
        outcome = step["outcome"] if step else ""
        text = '<span class="name">line %s</span> <code>%s</code> %s' % (
            esc(fields.get("line", "?")), esc(fields.get("text", "")),
            outcome_badge(outcome) if step and (step["kind"] in ("expect", "look")
                                                or outcome in ("failed", "unfinished")) else "")
        if step and step["detail"]:
            text += '<div class="why">%s</div>' % esc(step["detail"])
    elif event == "control_log":
        text = ('<span class="name">%s</span> <span class="kind">%s</span> control %s '
                '<span class="fields">%s</span>') % (
            esc(fields.get("name", "")), esc(fields.get("kind", "")), esc(fields.get("control", "")),
            esc(fields.get("fields", "")))
        details = '<span class="small">#%s, logged at %s ms</span>' % (
            esc(fields.get("seq", "?")), esc(fmt_ms(fields.get("logged_ms"))))
    elif event == "failure":
        text = '<span class="name bad">failure</span> at line %s: <span class="why">%s</span>' % (
            esc(fields.get("line", "?")), esc(fields.get("reason", "")))
    elif event == "looked_for":
        seen = fields.get("seen") is True
        text = '<span class="name">looked for</span> (line %s): %s%s' % (
            esc(fields.get("line", "?")), outcome_badge("seen" if seen else "not seen"),
            "" if seen else ' <span class="why">%s</span>' % esc(fields.get("why", "")))
    elif event == "session_end":
        text = '<span class="name">session end</span> %s, %s of %s steps run' % (
            outcome_badge("passed" if fields.get("passed") is True else "failed"),
            esc(fields.get("steps_run", "?")), esc(fields.get("steps", "?")))
    elif event == "note":
        text = '<span class="name">note</span> %s' % esc(fields.get("text", ""))
    elif event == "screenshot":
        text = '<span class="name">screenshot</span> <a href="#%s">%s</a>' % (
            esc(shot_anchor or "screenshots"), esc(fields.get("path", "")))
    else:
        pairs = " ".join('<span class="k">%s</span>=%s' % (esc(k), esc(v if isinstance(v, str) else compact(v)))
                         for k, v in fields.items())
        text = '<span class="name">%s</span> <span class="fields">%s</span>' % (
            esc(event.replace("_", " ")), pairs)
        if event == "host_exit" and number(fields.get("code")) not in (None, 0):
            text += ' <span class="badge b-bad">non-zero exit</span>'
    return category, who, text, details


OUTCOME_CLASS = {
    "met": "ok", "seen": "ok", "passed": "ok", "done": "neutral",
    "failed": "bad", "not seen": "warn", "unfinished": "bad",
}


def outcome_badge(outcome):
    if not outcome:
        return ""
    return '<span class="badge o-%s">%s</span>' % (OUTCOME_CLASS.get(outcome, "neutral"), esc(outcome))


def render_overview(session, anchors):
    """An SVG strip: every message and event as a tick on the session's time axis."""
    total = max(session.duration_ms(), 1.0)
    width, left, lane_h = 1000, 130, 18
    lanes = [("out", "browser \u2192 host"), ("in", "host \u2192 browser"), ("step", "steps"),
             ("check", "outcomes"), ("host", "host process"), ("window", "windows, keys"),
             ("control", "control log")]
    lane_of = {key: i for i, (key, _) in enumerate(lanes)}
    height = lane_h * len(lanes) + 24
    out = ['<svg class="overview" viewBox="0 0 %d %d" role="img" aria-label="time axis">' % (width, height)]
    for i, (key, label) in enumerate(lanes):
        y = i * lane_h
        out.append('<rect x="0" y="%d" width="%d" height="%d" class="lane%d"/>' % (y, width, lane_h, i % 2))
        out.append('<text x="4" y="%d" class="lane-label">%s</text>' % (y + 13, esc(label)))
    span = width - left - 10
    for entry, category, label, bad in anchors:
        lane = lane_of.get(category)
        t = number(entry.get("t_ms"))
        if lane is None or t is None:
            continue
        x = left + span * t / total
        cls = "tick-bad" if bad else "tick-%s" % category
        out.append('<a href="#e%d"><rect x="%.1f" y="%d" width="2" height="%d" class="%s">'
                   '<title>%s ms: %s</title></rect></a>'
                   % (entry["_line"], x, lane * lane_h + 3, lane_h - 6, cls, esc(fmt_ms(t)), esc(label)))
    axis_y = lane_h * len(lanes) + 14
    for i in range(0, 6):
        t = total * i / 5
        x = left + span * i / 5
        out.append('<line x1="%.1f" y1="0" x2="%.1f" y2="%d" class="grid"/>' % (x, x, axis_y - 10))
        anchor = "start" if i == 0 else "end" if i == 5 else "middle"
        out.append('<text x="%.1f" y="%d" class="axis" text-anchor="%s">%s</text>'
                   % (x, axis_y + 6, anchor, esc("0" if i == 0 else fmt_duration(t))))
    out.append("</svg>")
    return "".join(out)


def render_timeline(session, shot_anchors):
    rows = []
    anchors = []
    previous_t = None
    for entry in session.entries:
        if is_message(entry):
            category, who, what, details = message_row(session, entry)
            label = "%s %s" % ("\u2190" if category == "in" else "\u2192",
                               entry.get("name") or "unknown type %s" % entry.get("type"))
            bad = bool(entry.get("malformed") or not entry.get("name") or entry.get("reply_error"))
        else:
            category, who, what, details = event_row(session, entry, shot_anchors.get(id(entry)))
            event = str(entry.get("event"))
            label = event if event != "step" else str(entry.get("text", ""))
            bad = event == "failure" or (event == "session_end" and entry.get("passed") is not True)
        anchors.append((entry, category, label, bad))
        t = number(entry.get("t_ms"))
        delta = "" if t is None or previous_t is None else "+" + fmt_duration(t - previous_t)
        if t is not None:
            previous_t = t
        rows.append('<tr id="e%d" class="c-%s%s"><td class="t">%s</td><td class="dt">%s</td>'
                    "<td>%s</td><td>%s%s</td></tr>"
                    % (entry["_line"], category, " bad" if bad else "", esc(fmt_ms(t)), esc(delta),
                       who, what, details))
    for line_number, text in session.unreadable:
        rows.append('<tr class="c-other bad"><td class="t">?</td><td></td><td>'
                    '<span class="dir dir-ev">trace</span></td><td>line %d is not a JSON object: '
                    "<code>%s</code></td></tr>" % (line_number, esc(text[:2000])))
    return rows, anchors


def render_steps(session):
    if not session.steps:
        return "<p>The trace holds no steps.</p>"
    rows = []
    for step in session.steps:
        entry = step["entry"]
        if step["kind"] == "note":
            continue
        rows.append('<tr class="k-%s"><td class="t"><a href="#e%d">%s</a></td><td>%s</td>'
                    "<td><code>%s</code>%s</td><td>%s</td></tr>"
                    % (step["kind"], entry["_line"], esc(fmt_ms(entry.get("t_ms"))),
                       esc(entry.get("line", "?")), esc(entry.get("text", "")),
                       '<div class="why">%s</div>' % esc(step["detail"]) if step["detail"] else "",
                       outcome_badge(step["outcome"]) if step["kind"] != "action" or step["outcome"] != "done"
                       else '<span class="small">done</span>'))
    notes = [e for e in session.entries if e.get("event") == "note"]
    out = ('<table class="steps"><thead><tr><th>ms</th><th>line</th><th>step</th><th>outcome</th>'
           "</tr></thead><tbody>%s</tbody></table>" % "".join(rows))
    if len(rows) > LONG_STEP_LIST:
        # A long session's steps fold away, so the timeline is not pages below; what failed is in
        # the summary above and marked in the timeline.
        out = "<details><summary>all %d steps</summary>%s</details>" % (len(rows), out)
    if notes:
        out += '<div class="notes"><div class="sub">the scenario\'s notes</div><pre>%s</pre></div>' % esc(
            "\n".join(str(n.get("text", "")) for n in notes))
    return out


def render_counts(session):
    names = sorted({name for (_, name) in session.counts})
    rows = "".join("<tr><td>%s</td><td class=\"n\">%s</td><td class=\"n\">%s</td></tr>" % (
        esc(name), session.counts.get(("out", name), "") or "", session.counts.get(("in", name), "") or "")
        for name in names)
    return ('<table class="counts"><thead><tr><th>message</th><th>browser \u2192 host</th>'
            "<th>host \u2192 browser</th></tr></thead><tbody>%s</tbody></table>" % rows)


def render_http_log(path):
    if path is None or not os.path.isfile(path):
        return "<p>No request log%s.</p>" % (" at <code>%s</code>" % esc(path) if path else "")
    entries, unreadable = read_jsonl(path)
    if not entries and not unreadable:
        return "<p>The loopback server was asked for nothing (<code>%s</code>).</p>" % esc(path)
    rows = []
    for i, request in enumerate(entries, 1):
        headers = request.get("headers")
        header_rows = ""
        if isinstance(headers, list):
            header_rows = "".join("<tr><th>%s</th><td>%s</td></tr>" % (
                esc(h[0] if isinstance(h, list) and h else h),
                esc(h[1] if isinstance(h, list) and len(h) > 1 else "")) for h in headers)
        body = request.get("body_b64") or ""
        body_text = ""
        if body:
            try:
                raw = base64.b64decode(body, validate=True)
                body_text = '<div class="sub">body, %d bytes</div><pre>%s</pre>' % (
                    len(raw), esc(raw.decode("utf-8", "replace")[:4000]))
            except ValueError:
                body_text = '<div class="sub">body (not base64)</div><pre>%s</pre>' % esc(body[:4000])
        extra = {k: v for k, v in request.items()
                 if k not in ("method", "path", "headers", "body_b64", "_line")}
        rows.append("<tr><td class=\"n\">%d</td><td>%s</td><td><code>%s</code>%s</td><td>"
                    '<details><summary>%d headers</summary><table class="kv">%s</table></details>%s'
                    "</td></tr>" % (i, esc(request.get("method", "?")), esc(request.get("path", "?")),
                                    (" " + render_value(extra)) if extra else "",
                                    len(headers) if isinstance(headers, list) else 0, header_rows, body_text))
    for line_number, text in unreadable:
        rows.append("<tr><td class=\"n\">?</td><td></td><td>line %d is not a JSON object: "
                    "<code>%s</code></td><td></td></tr>" % (line_number, esc(text[:2000])))
    return ('<p class="small"><code>%s</code></p><table class="http"><thead><tr><th>#</th><th>method'
            "</th><th>path</th><th>headers and body</th></tr></thead><tbody>%s</tbody></table>"
            % (esc(path), "".join(rows)))


def render_debug_log(path):
    if path is None or not os.path.exists(path):
        return "<p>No debug.log%s: the host wrote nothing to it.</p>" % (
            " at <code>%s</code>" % esc(path) if path else "")
    text, note = read_text_file(path)
    if not text:
        return "<p>Empty (<code>%s</code>): nothing unusual happened in the host.</p>" % esc(path)
    lines = text.count("\n") + (0 if text.endswith("\n") else 1)
    return ('<p class="small"><code>%s</code>, %d line%s%s</p><pre class="log">%s</pre>'
            % (esc(path), lines, "" if lines == 1 else "s", "; " + esc(note) if note else "", esc(text)))


def render_screenshots(session, trace_dir):
    """(HTML, {id(event): anchor})."""
    anchors = {}
    if not session.screenshots:
        return "<p>The session took no screenshot.</p>", anchors
    parts = []
    for i, entry in enumerate(session.screenshots, 1):
        anchor = "shot-%d" % i
        anchors[id(entry)] = anchor
        path = str(entry.get("path", ""))
        uri, used = image_data_uri(path, trace_dir)
        caption = "%s ms: <code>%s</code>" % (esc(fmt_ms(entry.get("t_ms"))), esc(path))
        if uri is None:
            parts.append('<figure id="%s"><figcaption>%s: %s</figcaption></figure>'
                         % (anchor, caption, esc(used)))
            continue
        size = png_size(uri)
        dims = ' width="%d" height="%d"' % size if size else ""
        parts.append('<figure id="%s"><img class="shot" src="%s"%s alt="screenshot %d">'
                     "<figcaption>%s%s</figcaption></figure>"
                     % (anchor, uri, dims, i, caption, " (%d\u00d7%d)" % size if size else ""))
    return "".join(parts), anchors


STYLE = """
:root { --ok:#1a7f37; --bad:#cf222e; --warn:#9a6700; --in:#0550ae; --out:#116329; --muted:#57606a;
        --line:#d0d7de; --bg2:#f6f8fa; }
* { box-sizing: border-box; }
body { font: 14px/1.45 system-ui, "DejaVu Sans", "Liberation Sans", sans-serif; margin: 0;
       color: #1f2328; background: #fff; }
header.top { padding: 18px 24px 12px; border-bottom: 1px solid var(--line); }
header.top.passed { border-top: 6px solid var(--ok); }
header.top.failed { border-top: 6px solid var(--bad); }
h1 { font-size: 22px; margin: 0 0 6px; word-break: break-word; }
h2 { font-size: 17px; margin: 28px 0 8px; padding-bottom: 4px; border-bottom: 1px solid var(--line); }
main { padding: 0 24px 40px; }
nav.toc a { margin-right: 14px; }
.verdict { font-weight: 700; font-size: 15px; padding: 2px 10px; border-radius: 12px; color: #fff; }
.verdict.passed { background: var(--ok); } .verdict.failed { background: var(--bad); }
.cards { display: flex; flex-wrap: wrap; gap: 10px; margin: 12px 0 4px; }
.card { border: 1px solid var(--line); border-radius: 6px; padding: 6px 12px; min-width: 110px;
        background: var(--bg2); }
.card strong { display: block; font-size: 18px; }
.card span { color: var(--muted); font-size: 12px; }
ul.reasons { color: var(--bad); margin: 8px 0; }
table { border-collapse: collapse; }
table.steps, table.timeline, table.http, table.counts { width: 100%; }
table.steps td, table.steps th, table.timeline td, table.http td, table.http th, table.counts td,
table.counts th { border-bottom: 1px solid var(--line); padding: 3px 6px; vertical-align: top;
                  text-align: left; }
thead th { background: var(--bg2); position: sticky; top: 0; }
td.t, td.dt, td.n { font-variant-numeric: tabular-nums; white-space: nowrap; text-align: right; }
td.dt { color: var(--muted); font-size: 12px; }
table.kv { font-size: 12.5px; margin: 2px 0; }
table.kv th { text-align: left; font-weight: 600; color: var(--muted); padding: 1px 8px 1px 0;
              vertical-align: top; white-space: nowrap; }
table.kv td { padding: 1px 0; word-break: break-all; }
table.kv table.kv { border-left: 2px solid var(--line); padding-left: 6px; }
code, pre, .preview, .fields, table.kv { font-family: "DejaVu Sans Mono", "Liberation Mono", monospace; }
code, .fields { font-size: 12.5px; word-break: break-word; }
pre { white-space: pre-wrap; word-break: break-all; background: var(--bg2); padding: 8px;
      border: 1px solid var(--line); border-radius: 6px; font-size: 12.5px; margin: 4px 0; }
pre.log { max-height: 480px; overflow: auto; }
.preview { color: var(--muted); font-size: 12px; white-space: nowrap; overflow: hidden;
           text-overflow: ellipsis; max-width: 880px; }
.name { font-weight: 600; } .name.bad { color: var(--bad); }
.routing, .small, .kind { color: var(--muted); font-size: 12px; }
.why { color: var(--bad); font-size: 12.5px; white-space: pre-wrap; }
.k { color: var(--muted); }
.sub { color: var(--muted); font-size: 12px; margin-top: 4px; }
details summary { cursor: pointer; color: var(--muted); font-size: 12px; }
.dir { display: inline-block; font-size: 11.5px; font-weight: 600; padding: 0 6px; border-radius: 4px;
       white-space: nowrap; }
.dir-in { color: var(--in); background: #ddf4ff; } .dir-out { color: var(--out); background: #dafbe1; }
.dir-ev { color: var(--muted); background: var(--bg2); }
.badge { display: inline-block; font-size: 11px; padding: 0 6px; border-radius: 9px;
         border: 1px solid var(--line); margin-left: 3px; white-space: nowrap; }
.o-ok { background: #dafbe1; color: var(--ok); border-color: #aceebb; }
.o-bad, .b-bad { background: #ffebe9; color: var(--bad); border-color: #ffcecb; }
.o-warn { background: #fff8c5; color: var(--warn); border-color: #eed888; }
.o-neutral, .b-reply, .b-sync, .b-time { background: var(--bg2); color: var(--muted); }
tr.bad td { background: #fff5f5; }
tr.c-in td:first-child { border-left: 3px solid var(--in); }
tr.c-out td:first-child { border-left: 3px solid var(--out); }
tr.c-step td { background: #fbfbfc; }
tr.c-control td { font-size: 12.5px; }
tr:target td { background: #fff8c5; }
.filters { position: sticky; top: 0; z-index: 2; background: #fff; padding: 6px 0;
           border-bottom: 1px solid var(--line); }
.filters label { margin-right: 12px; white-space: nowrap; font-size: 13px; }
.filters input[type=search] { font: inherit; padding: 2px 6px; width: 240px; }
figure { margin: 8px 0 16px; } figcaption { color: var(--muted); font-size: 12px; }
img.shot { max-width: 100%; height: auto; border: 1px solid var(--line); }
svg.overview { width: 100%; height: auto; display: block; margin: 6px 0 0; }
svg .lane0 { fill: #fff; } svg .lane1 { fill: var(--bg2); }
svg .lane-label, svg .axis { font-size: 11px; fill: var(--muted); }
svg .grid { stroke: var(--line); stroke-width: 1; }
svg .tick-in { fill: var(--in); } svg .tick-out { fill: var(--out); } svg .tick-bad { fill: var(--bad); }
svg .tick-step { fill: #8250df; } svg .tick-check { fill: var(--warn); } svg .tick-host { fill: #1f2328; }
svg .tick-window { fill: #bc4c00; } svg .tick-control { fill: #6e7781; }
"""

# The script only adds a text filter; the page is complete without it (the category check boxes
# hide rows through CSS alone).
SCRIPT = """
(function () {
  var bar = document.getElementById('filters');
  var rows = Array.prototype.slice.call(document.querySelectorAll('#timeline tbody tr'));
  if (!bar) return;
  var label = document.createElement('label');
  label.textContent = 'text: ';
  var box = document.createElement('input');
  box.type = 'search';
  box.id = 'text-filter';
  box.placeholder = 'name, field, value...';
  label.appendChild(box);
  var shown = document.createElement('span');
  shown.className = 'small';
  bar.appendChild(label);
  bar.appendChild(shown);
  function apply() {
    var words = box.value.toLowerCase().split(/\\s+/).filter(Boolean);
    var count = 0;
    rows.forEach(function (row) {
      var text = row.textContent.toLowerCase();
      var hit = words.every(function (w) { return text.indexOf(w) >= 0; });
      row.hidden = !hit;
      if (hit) count++;
    });
    shown.textContent = words.length ? count + ' of ' + rows.length + ' lines match' : '';
  }
  box.addEventListener('input', apply);
  document.documentElement.setAttribute('data-script', 'ran');
})();
"""


def filter_css():
    return "\n".join("body:has(#f-%s:not(:checked)) #timeline tr.c-%s { display: none; }" % (key, key)
                     for key, _ in CATEGORIES)


def render_page(session, trace_path, http_log, debug_log):
    trace_dir = os.path.dirname(os.path.abspath(trace_path))
    title = session.title if session.title else "(untitled session)"
    shots_html, shot_anchors = render_screenshots(session, trace_dir)
    rows, anchors = render_timeline(session, shot_anchors)
    outcomes = session.outcome_counts()
    reasons = session.session_failures()
    failed_steps = [s for s in session.steps if s["outcome"] == "failed"]
    verdict = "passed" if session.passed else "failed"
    n_in = sum(1 for m in session.messages if m.get("dir") == "in")
    n_out = len(session.messages) - n_in
    category_counts = {}
    for _, category, _, _ in anchors:
        category_counts[category] = category_counts.get(category, 0) + 1
    host = session.host_started
    exit_code = session.host_exit.get("code") if session.host_exit else None
    cards = [
        ("%s of %s" % (session.end.get("steps_run", "?"), session.end.get("steps", "?"))
         if session.end else "%d" % len(session.steps), "steps run"),
        ("%d met, %d failed" % (outcomes.get("met", 0), outcomes.get("failed", 0)), "expectations"),
        ("%d seen, %d not" % (outcomes.get("seen", 0), outcomes.get("not seen", 0)),
         "looked for (reported only)"),
        ("%d \u2192 / %d \u2190" % (n_out, n_in), "messages to / from the host"),
        ("pid %s" % host.get("pid", "?") if host else "not started", "host"),
        ("exit code %s" % exit_code if session.host_exit else "no exit seen", "host's end"),
        (fmt_duration(session.duration_ms()), "session"),
        ("%d" % len(session.screenshots), "screenshots"),
    ]
    card_html = "".join('<div class="card"><strong>%s</strong><span>%s</span></div>' % (esc(v), esc(k))
                        for v, k in cards)
    summary_reasons = [
        "line %s (<code>%s</code>): %s" % (esc(s["entry"].get("line", "?")), esc(s["entry"].get("text", "")),
                                            esc(s["detail"])) for s in failed_steps
    ] + [esc(r) for r in reasons]
    unfinished = outcomes.get("unfinished", 0)
    if unfinished:
        summary_reasons.append("%d step%s did not finish" % (unfinished, "" if unfinished == 1 else "s"))
    filters = "".join(
        '<label><input type="checkbox" id="f-%s" checked> %s <span class="small">(%d)</span></label>'
        % (key, esc(label), category_counts.get(key, 0))
        for key, label in CATEGORIES if category_counts.get(key))
    script_hash = base64.b64encode(hashlib.sha256(SCRIPT.encode("utf-8")).digest()).decode("ascii")
    policy = ("default-src 'none'; img-src data:; style-src 'unsafe-inline'; script-src 'sha256-%s'; "
              "form-action 'none'; base-uri 'none'" % script_hash)
    command_line = host.get("command_line") if host else None
    page = [
        "<!DOCTYPE html>",
        '<html lang="en"><head><meta charset="utf-8">',
        '<meta http-equiv="Content-Security-Policy" content="%s">' % esc(policy),
        '<meta name="viewport" content="width=device-width, initial-scale=1">',
        "<title>%s: %s</title>" % (esc(verdict), esc(title)),
        "<style>%s\n%s</style></head><body>" % (STYLE, filter_css()),
        '<header class="top %s">' % verdict,
        '<h1 id="title">%s</h1>' % esc(title),
        '<div><span class="verdict %s" id="verdict">%s</span> <span class="small">%s</span></div>'
        % (verdict, "PASSED" if session.passed else "FAILED", esc(trace_path)),
        '<div class="cards">%s</div>' % card_html,
        ('<ul class="reasons" id="reasons">%s</ul>' % "".join("<li>%s</li>" % r for r in summary_reasons)
         if summary_reasons and not session.passed else ""),
        '<nav class="toc"><a href="#steps">steps</a><a href="#timeline-h">timeline</a>'
        '<a href="#screenshots">screenshots</a><a href="#http">HTTP requests</a>'
        '<a href="#debuglog">debug.log</a><a href="#counts">message counts</a></nav>',
        "</header><main>",
    ]
    if command_line:
        page.append('<p class="small">host: <code>%s</code>, channel <code>%s</code></p>'
                    % (esc(command_line), esc(host.get("channel", ""))))
    page += [
        '<h2 id="steps">Steps and what the expectations found</h2>', render_steps(session),
        '<h2 id="timeline-h">Timeline</h2>',
        '<p class="small">Every message both ways and every event, in the order of the trace; times '
        "in ms since the session began. Click a tick of the axis to jump to its line; a message's "
        "<i>fields</i> open its decoded parameters.</p>",
        render_overview(session, anchors),
        '<div class="filters" id="filters">%s</div>' % filters,
        '<table class="timeline" id="timeline"><thead><tr><th>ms</th><th>\u0394</th><th>who</th>'
        "<th>what</th></tr></thead><tbody>%s</tbody></table>" % "".join(rows),
        '<h2 id="screenshots">Screenshots</h2>', shots_html,
        '<h2 id="http">HTTP requests the loopback server saw</h2>', render_http_log(http_log),
        '<h2 id="debuglog">The host\'s debug.log</h2>', render_debug_log(debug_log),
        '<h2 id="counts">Messages by name</h2>', render_counts(session),
        "</main><script>%s</script></body></html>" % SCRIPT,
    ]
    return "\n".join(page)


def write_report(trace, out=None, http_log=None, debug_log=None):
    """Writes the page; returns its path. Raises OSError when the trace cannot be read."""
    trace_dir = os.path.dirname(os.path.abspath(trace))
    if http_log is None:
        http_log = os.path.join(trace_dir, "http_requests.jsonl")
    if debug_log is None:
        debug_log = os.path.join(trace_dir, "host", "debug.log")
    if out is None:
        out = os.path.join(trace_dir, "report.html")
    entries, unreadable = read_jsonl(trace)
    page = render_page(Session(entries, unreadable), trace, http_log, debug_log)
    # Written whole, then renamed: a reader never sees half a page.
    folder = os.path.dirname(os.path.abspath(out))
    fd, temp = tempfile.mkstemp(prefix=".report-", suffix=".html", dir=folder)
    try:
        with os.fdopen(fd, "wb") as f:
            f.write(page.encode("utf-8", "replace"))
        umask = os.umask(0)
        os.umask(umask)
        os.chmod(temp, 0o666 & ~umask)
        os.replace(temp, out)
    except BaseException:
        os.unlink(temp)
        raise
    return out


def main(argv):
    parser = argparse.ArgumentParser(description="Writes a browser simulator session as one HTML page.")
    parser.add_argument("trace", help="the session's trace.jsonl")
    parser.add_argument("--out", help="the page to write (default: report.html beside the trace)")
    parser.add_argument("--http-log", help="the loopback server's request log "
                        "(default: http_requests.jsonl beside the trace)")
    parser.add_argument("--debug-log", help="the host's debug.log (default: host/debug.log beside the trace)")
    args = parser.parse_args(argv)
    try:
        write_report(args.trace, args.out, args.http_log, args.debug_log)
    except OSError as error:
        print("make_report: %s" % error, file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
