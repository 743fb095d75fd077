#!/usr/bin/env python3
"""Tests of tools/browser_sim/make_report.py without a browser: what it makes of traces (step
outcomes, why a session failed, replies paired with requests, unreadable lines, screenshot paths)
and that nothing from a trace, a log or a page becomes markup."""

import html.parser
import json
import os
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools", "browser_sim"))

import make_report  # noqa: E402

PNG_1X1 = bytes.fromhex(
    "89504e470d0a1a0a0000000d4948445200000001000000010806000000"
    "1f15c4890000000d49444154789c6360f8cfc0f01f0005000201a2e1ad7d0000000049454e44ae426082")


class PageParts(html.parser.HTMLParser):
    """Elements, attributes, script bodies and the text of a page."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.tags = []
        self.text = []
        self.scripts = []
        self._in_script = False

    def handle_starttag(self, tag, attrs):
        self.tags.append((tag, dict(attrs)))
        self._in_script = tag == "script"
        if self._in_script:
            self.scripts.append("")

    def handle_endtag(self, tag):
        if tag == "script":
            self._in_script = False

    def handle_data(self, data):
        if self._in_script:
            self.scripts[-1] += data
        else:
            self.text.append(data)


def parse(page):
    parts = PageParts()
    parts.feed(page)
    parts.close()
    return parts


def write_lines(path, entries):
    with open(path, "w", encoding="utf-8") as f:
        for entry in entries:
            f.write(entry if isinstance(entry, str) else json.dumps(entry) + "\n")


class ReportTest(unittest.TestCase):
    def setUp(self):
        self.dir_ = tempfile.TemporaryDirectory()
        self.dir = self.dir_.name

    def tearDown(self):
        self.dir_.cleanup()

    def make(self, entries, debug_log=None, http_log=None):
        trace = os.path.join(self.dir, "trace.jsonl")
        write_lines(trace, entries)
        if debug_log is not None:
            os.makedirs(os.path.join(self.dir, "host"), exist_ok=True)
            with open(os.path.join(self.dir, "host", "debug.log"), "w", encoding="utf-8") as f:
                f.write(debug_log)
        if http_log is not None:
            write_lines(os.path.join(self.dir, "http_requests.jsonl"), http_log)
        out = make_report.write_report(trace)
        with open(out, encoding="utf-8") as f:
            return f.read()

    def test_text_from_the_trace_and_the_logs_never_becomes_markup(self):
        def hostile(where):
            return '<img src=x onerror=alert(1)><b>%s</b>"\'&amp;<script>alert(2)</script>' % where

        entries = [
            {"t_ms": 1, "event": "session_start", "title": hostile("session title")},
            {"t_ms": 2, "event": "step", "line": 3, "text": hostile("step text")},
            {"t_ms": 3, "event": "host_started", "pid": 7, "channel": hostile("channel"),
             "command_line": hostile("command line")},
            {"t_ms": 4, "dir": "in", "name": "ViewHostMsg_UpdateTitle", "type": "0x2000e", "routing": 1,
             "flags": "0x2", "params": [1, hostile("page title")]},
            {"t_ms": 5, "dir": "out", "name": "ViewMsg_Navigate", "type": "0x1001a", "routing": 1,
             "flags": "0x2", "params": [{"url": hostile("url"), hostile("record key"): [hostile("list")]}]},
            {"t_ms": 6, "dir": "in", "name": hostile("message name"), "type": hostile("type"),
             "routing": hostile("routing"), "flags": "0x2", "raw": hostile("raw")},
            {"t_ms": 7, "event": "control_log", "seq": 1, "control": "1", "kind": "event",
             "name": "TitleChange", "fields": "text=" + hostile("control log")},
            {"t_ms": 8, "event": hostile("event name"), hostile("event key"): hostile("event value")},
            {"t_ms": 9, "event": "screenshot", "path": hostile("screenshot path")},
            {"t_ms": 10, "event": "failure", "line": 3, "reason": hostile("failure reason")},
            {"t_ms": 11, "event": "note", "text": hostile("note") + "\x01"},
            '{"t_ms": 12, "event": "note", "text": "lone \\ud800 surrogate"}\n',
            hostile("unreadable line") + "\n",
            # Nesting deeper than any record, and deeper than the JSON reader goes; a time not a number.
            '{"t_ms": NaN, "dir": "in", "name": "Deep", "routing": 1, "params": %s}\n' % ("[" * 300 + "]" * 300),
            "[" * 100000 + "\n",
            {"t_ms": 13, "event": "session_end", "passed": False, "steps_run": 1, "steps": 2},
        ]
        http_log = [{"method": hostile("method"), "path": hostile("http path"),
                     "headers": [[hostile("header name"), hostile("header value")]],
                     "body_b64": "PGI+Ym9keTwvYj4="}]
        page = self.make(entries, debug_log=hostile("debug log") + "\n", http_log=http_log)
        parts = parse(page)
        text = "".join(parts.text)
        places = ["session title", "step text", "channel", "command line", "page title", "url",
                  "record key", "list", "message name", "routing", "control log", "event value",
                  "screenshot path", "failure reason", "note", "unreadable line", "method",
                  "http path", "header name", "header value", "debug log"]
        for where in places:
            with self.subTest(where=where):
                self.assertIn(hostile(where), text)
        self.assertIn("<b>body</b>", text)  # a request body, decoded, is text too
        self.assertIn("\\x01", text)  # control characters are shown, not swallowed
        self.assertIn("lone ? surrogate", text)
        # The only elements are the page's own: no <b>, no <img> (no screenshot was found), one
        # script, and nothing that loads or runs anything else.
        tags = {tag for tag, _ in parts.tags}
        self.assertFalse(tags & {"b", "img", "iframe", "object", "embed", "link", "base", "form"})
        self.assertEqual(parts.scripts, [make_report.SCRIPT])
        for tag, attrs in parts.tags:
            for name, value in attrs.items():
                self.assertFalse(name.startswith("on"), (tag, name))
                if name in ("href", "src"):
                    self.assertTrue(value.startswith("#") or value.startswith("data:image/"), (tag, value))

    def test_step_outcomes_and_why_a_session_failed(self):
        start = [{"t_ms": 0, "event": "session_start", "title": "t"},
                 {"t_ms": 1, "event": "host_started", "pid": 5, "channel": "1.1", "command_line": "h"}]

        def step(line, text):
            return {"t_ms": line, "event": "step", "line": line, "text": text}

        def end(passed):
            return {"t_ms": 99, "event": "session_end", "passed": passed, "steps_run": 3, "steps": 3}

        exit0 = {"t_ms": 98, "event": "host_exit", "code": 0}
        cases = [
            ("all met",
             [step(2, "expect Hello"), step(3, "create tab 1"), exit0, end(True)],
             ["met", "done"], []),
            ("a failed expectation",
             [step(2, "expect Hello"), step(3, "expect ViewHostMsg_GetProfilePath within 1 s"),
              {"t_ms": 50, "event": "failure", "line": 3, "reason": "not within 1000 ms"}, exit0, end(False)],
             ["met", "failed"], []),
            ("looked for: seen and not",
             [step(2, "look for A"), {"t_ms": 3, "event": "looked_for", "line": 2, "seen": True},
              step(4, "look for B"),
              {"t_ms": 5, "event": "looked_for", "line": 4, "seen": False, "why": "not within 5 ms"},
              exit0, end(True)],
             ["seen", "not seen"], []),
            ("the host's exit code",
             [step(2, "expect Hello"), {"t_ms": 98, "event": "host_exit", "code": 3}, end(False)],
             ["met"], ["the host exited with code 3"]),
            ("the host ended by the simulator",
             [step(2, "close pipe"), end(False)],
             ["done"], ["the host did not exit by itself after the pipe closed: it was ended"]),
            ("a trace cut short",
             [step(2, "expect Hello"), step(3, "expect ViewHostMsg_GetProfilePath")],
             ["met", "unfinished"], ["the trace stops before the session ended (no session_end line)"]),
        ]
        for name, entries, outcomes, reasons in cases:
            with self.subTest(case=name):
                session = make_report.Session(start + entries, [])
                self.assertEqual([s["outcome"] for s in session.steps], outcomes)
                self.assertEqual(session.session_failures(), reasons)
        failed = make_report.Session(start + cases[1][1], [])
        self.assertEqual(failed.steps[1]["detail"], "not within 1000 ms")
        self.assertFalse(failed.passed)

    def test_replies_are_paired_with_their_requests(self):
        page = self.make([
            {"t_ms": 10.0, "dir": "in", "name": "ViewHostMsg_GetProfilePath", "type": "0x200ff",
             "routing": -2, "flags": "0x26", "id": 0, "params": []},
            {"t_ms": 10.5, "dir": "out", "name": "ViewHostMsg_GetProfilePath", "type": "0x200ff",
             "routing": -2, "flags": "0xa", "id": 0, "reply": True, "params": ["C:\\p"]},
            {"t_ms": 11.0, "dir": "in", "name": "ViewHostMsg_GetCookies", "type": "0x20030",
             "routing": 1, "flags": "0x26", "id": 1, "params": ["http://a/"]},
        ])
        text = "".join(parse(page).text)
        self.assertIn("answered in 0.50 ms", text)
        self.assertIn("0.50 ms after the request", text)
        self.assertIn("no answer in the trace", text)

    def test_screenshots_are_found_beside_the_trace_and_embedded(self):
        with open(os.path.join(self.dir, "shot.png"), "wb") as f:
            f.write(PNG_1X1)
        with open(os.path.join(self.dir, "notes.txt"), "w") as f:
            f.write("not an image")
        cases = [
            ("Z:%s" % os.path.join(self.dir, "shot.png").replace("/", "\\"), True),  # Wine's Z: drive
            ("C:\\elsewhere\\shot.png", True),  # another drive: the file of that name beside the trace
            ("shot.png", True),
            ("notes.txt", False),
            ("missing.png", False),
        ]
        for path, embedded in cases:
            with self.subTest(path=path):
                uri, used = make_report.image_data_uri(path, self.dir)
                self.assertEqual(uri is not None, embedded, used)
                if embedded:
                    self.assertTrue(uri.startswith("data:image/png;base64,"))
                    self.assertEqual(make_report.png_size(uri), (1, 1))


if __name__ == "__main__":
    unittest.main()
