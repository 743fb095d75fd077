#!/usr/bin/env python3
"""The session report as a real browser shows it: make_report.py writes the page of a small fixture
session (tests/browser_sim/report_fixture: a page whose title and address hold markup, one failed
expectation, one message not decoded), headless Chromium loads it from disk, and the rendered DOM
must hold every line of the trace, the hostile title as text and no element made from it. A
screenshot of the page stays in the output folder (report.png).

    report_browser_test.py OUTPUT_DIR

Exit code 77 (skipped) when chromium is not installed.
"""

import html.parser
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURE = os.path.join(HERE, "report_fixture")
TOOL = os.path.join(HERE, "..", "..", "tools", "browser_sim", "make_report.py")
SKIP = 77

HOSTILE_TITLE = "<img src=x onerror=alert(1)><b>bold</b>"
HOSTILE_URL = 'http://127.0.0.1:42173/page.html?q="><script>alert(2)</script>'

CHROMIUM_FLAGS = ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                  "--disable-background-networking", "--disable-component-update", "--disable-sync",
                  "--hide-scrollbars"]


class Dom(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.elements = []
        self.text = []

    def handle_starttag(self, tag, attrs):
        self.elements.append((tag, dict(attrs)))

    def handle_data(self, data):
        self.text.append(data)


def chromium(browser, args, timeout=25):
    with tempfile.TemporaryDirectory(prefix="report-chromium-") as profile:
        return subprocess.run([browser] + CHROMIUM_FLAGS + ["--user-data-dir=" + profile] + args,
                              capture_output=True, timeout=timeout, check=False)


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    browser = shutil.which("chromium")
    if browser is None:
        print("SKIP: chromium is not installed (scripts/setup.sh installs it)")
        return SKIP
    began = time.monotonic()
    out = os.path.abspath(sys.argv[1])
    session = os.path.join(out, "session")
    shutil.rmtree(session, ignore_errors=True)
    shutil.copytree(FIXTURE, session)
    trace = os.path.join(session, "trace.jsonl")
    subprocess.run([sys.executable, TOOL, trace], check=True)
    page = os.path.join(session, "report.html")
    url = "file://" + page
    failures = []

    def check(condition, what):
        if not condition:
            failures.append(what)

    dumped = chromium(browser, ["--dump-dom", url])
    dom_text = dumped.stdout.decode("utf-8", "replace")
    if dumped.returncode != 0 or "<html" not in dom_text:
        print("chromium --dump-dom failed (%d):\n%s" % (dumped.returncode,
                                                        dumped.stderr.decode("utf-8", "replace")[-3000:]))
        return 1
    with open(os.path.join(out, "report.dom.html"), "w", encoding="utf-8") as f:
        f.write(dom_text)
    dom = Dom()
    dom.feed(dom_text)
    text = "".join(dom.text)
    elements = dom.elements

    # The hostile title and address are shown as text, and made no element.
    check(HOSTILE_TITLE in text, "the page title's markup shown as text")
    check(HOSTILE_URL in text, "the address's markup shown as text")
    check(not any(tag == "b" for tag, _ in elements), "no <b> element")
    images = [attrs for tag, attrs in elements if tag == "img"]
    check(len(images) == 1 and images[0].get("class") == "shot"
          and images[0].get("src", "").startswith("data:image/png;base64,"),
          "one <img>: the session's screenshot, embedded")
    check(sum(1 for tag, _ in elements if tag == "script") == 1, "one <script>: the page's own")
    for tag, attrs in elements:
        for name, value in attrs.items():
            check(not name.startswith("on"), "no event handler attribute (%s %s)" % (tag, name))
            if name in ("src", "href"):
                check(value.startswith(("#", "data:image/")), "nothing loaded from elsewhere (%s)" % value)

    # Every line of the trace has its timeline row; the messages are named with their routing.
    ids = {attrs.get("id") for _, attrs in elements}
    with open(trace, encoding="utf-8") as f:
        lines = [json.loads(line) for line in f if line.strip()]
    for number, entry in enumerate(lines, 1):
        check("e%d" % number in ids, "timeline row of trace line %d" % number)
    for name in ("ViewHostMsg_UpdateTitle", "ViewMsg_Navigate", "ViewHostMsg_FrameNavigate",
                 "ViewMsg_CreateView", "unknown type 0x20999", "answered in 0.39 ms"):
        check(name in text, "timeline shows %r" % name)
    # The outcome: failed, at the expectation the trace names, with the debug.log shown.
    check("FAILED" in text and "the host's debug.log holds:" in text, "the failed expectation")
    check("not within 2000 ms" in text, "the look-for step not seen")
    check("title not shown: " + HOSTILE_TITLE in text, "the host's debug.log, as text")
    check("/page.html?q=\"><script>alert(2)</script>" in text, "the HTTP request log, as text")
    # The page's own script ran under its content security policy (it adds the text filter).
    check(any(tag == "html" and attrs.get("data-script") == "ran" for tag, attrs in elements),
          "the page's script ran")
    check(any(tag == "input" and attrs.get("id") == "text-filter" for tag, attrs in elements),
          "the text filter")

    shot = os.path.join(out, "report.png")
    if os.path.exists(shot):
        os.unlink(shot)
    taken = chromium(browser, ["--screenshot=" + shot, "--window-size=1280,2000", url])
    header = b""
    if os.path.exists(shot):
        with open(shot, "rb") as f:
            header = f.read(24)
    check(taken.returncode == 0 and header[:8] == b"\x89PNG\r\n\x1a\n"
          and header[16:24] == (1280).to_bytes(4, "big") + (2000).to_bytes(4, "big"),
          "a 1280x2000 screenshot of the page")

    for failure in failures:
        print("FAILED: " + failure)
    print("report: %s\nscreenshot: %s\n%.1f s" % (page, shot, time.monotonic() - began))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
