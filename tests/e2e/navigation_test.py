#!/usr/bin/env python3
"""The navigation checks of the load test and the timing benchmark (navigation.py) on small
made-up traces: a correct pair of views passes, and each fault is found."""
import contextlib
import io
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import navigation  # noqa: E402

URL = "http://127.0.0.1:1/load/p%d.html"


class Trace:
    def __init__(self):
        self.entries = []
        self.t = 0.0

    def add(self, direction, routing, name, params):
        self.t += 1
        self.entries.append({"t_ms": self.t, "dir": direction, "routing": routing, "name": name,
                             "params": params})

    def navigate(self, routing, page, target=-1):
        record = {"page_id": target, "url": URL % page,
                  "history_key": "back" if target != -1 else ""}
        self.add("out", routing, "ViewMsg_Navigate", [record])

    def frame(self, routing, page_id, transition, page):
        self.add("in", routing, navigation.FRAME_NAVIGATE,
                 [{"page_id": page_id, "url": URL % page, "transition": transition}])
        self.add("in", routing, navigation.UPDATE_STATE, [page_id, "backforward"])

    def commit(self, routing, page_id, page):
        self.frame(routing, page_id, 0, page)
        self.add("in", routing, navigation.START, [])
        self.add("in", routing, navigation.SECURITY_ICON, [page_id, 0])
        self.add("in", routing, navigation.TITLE, [page_id, "Load page %d" % page])
        self.add("in", routing, navigation.STOP, [])

    def new_page(self, routing, page_id, page):
        self.navigate(routing, page)
        self.frame(routing, page_id, 1, page)
        self.add("in", routing, navigation.START, [])
        self.commit(routing, page_id, page)

    def history(self, routing, page_id, page, reported=None, address_title=False):
        self.navigate(routing, page, page_id)
        self.frame(routing, reported or page_id, 0, page)
        self.add("in", routing, navigation.STOP, [])
        if address_title:
            self.add("in", routing, navigation.TITLE, [page_id, URL % page])
        self.commit(routing, page_id, page)


def two_views(fault=None):
    """Views 7 and 8 through two pages each, concurrently, then view 7 back one entry."""
    trace = Trace()
    trace.new_page(7, 1, 0)
    trace.new_page(8, 2, 0)
    trace.new_page(7, 3, 1)
    trace.new_page(8, 3 if fault == "shared" else 4, 1)
    trace.history(7, 1, 0, reported=3 if fault == "replay" else None,
                  address_title=fault == "address title")
    if fault == "no state":
        del trace.entries[2]  # view 7's first UpdateState
    if fault == "commit id":
        trace.entries[4]["params"][0]["page_id"] = 9  # view 7's first page, the control's commit
    if fault == "title":
        trace.entries[-2]["params"][1] = "Load page 1"
    return trace.entries


def check(entries, views=None):
    with contextlib.redirect_stdout(io.StringIO()):
        return navigation.check_views(entries, views or navigation.navigations_by_view(entries))


class NavigationChecksTest(unittest.TestCase):
    def test_correct_views_pass(self):
        entries = two_views()
        self.assertEqual(check(entries), [])
        views = navigation.navigations_by_view(entries)
        self.assertEqual(sorted(views), [7, 8])
        self.assertEqual([nav.history for nav in views[7]], [False, False, True])
        back = views[7][2]
        self.assertEqual(back.target, 1)
        self.assertLess(back.first_stop_ms, back.done_ms)

    def test_the_address_as_a_title_during_a_travel_is_counted_not_failed(self):
        entries = two_views("address title")
        views = navigation.navigations_by_view(entries)
        self.assertEqual(check(entries, views), [])
        self.assertTrue(views[7][2].address_title)
        self.assertFalse(views[7][0].address_title)

    def test_faults_are_found(self):
        rows = [
            ("shared", "page id 3 reported by views 7 and 8"),
            ("replay", "the history request for page 1 reported page 3"),
            ("no state", "FrameNavigate of page 1 is followed by"),
            ("commit id", "the request committed page 1, the control page 9"),
            ("title", "expected"),
        ]
        for fault, part in rows:
            with self.subTest(fault):
                failures = check(two_views(fault))
                self.assertTrue(any(part in f for f in failures), failures)

    def test_percentile_is_the_nearest_rank(self):
        values = list(range(1, 101))
        self.assertEqual(navigation.percentile(values, 0.9), 90)
        self.assertEqual(navigation.percentile(values, 0.95), 95)
        self.assertEqual(navigation.percentile([5], 0.95), 5)


if __name__ == "__main__":
    unittest.main()
