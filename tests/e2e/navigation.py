"""The navigations of a browser simulator trace, view by view, and the checks of their messages
(used by load_report.py and navigation_timing.py).

A navigation is a ViewMsg_Navigate to a view and the view's messages until the next one to it. A
new page (page id -1 in the request) reports, in this order:

  FrameNavigate(P, transition 1), UpdateState(P), DidStartLoading    the request, committed at once
  FrameNavigate(P, transition 0), UpdateState(P), DidStartLoading,   the control's commit
  SetSecurityIcon(P), UpdateTitle(P, title), DidStopLoading

with P a page id the view has not had before. A history request to page T (page id T and a
history key) reports FrameNavigate(T, transition 0), UpdateState(T), DidStopLoading at once, then
the control's commit as above with T. The title of /load/pN.html is "Load page N"; other pages'
titles are not checked.

Today's host also passes on, between a history request's own DidStopLoading and the control's
commit, the title the control shows while it travels: the page's address, as UpdateTitle(T,
address). It is allowed there, and counted (address_title), not taken for a wrong sequence.
"""
import re
import statistics

FRAME_NAVIGATE = "ViewHostMsg_FrameNavigate"
UPDATE_STATE = "ViewHostMsg_UpdateState"
START = "ViewHostMsg_DidStartLoading"
STOP = "ViewHostMsg_DidStopLoading"
SECURITY_ICON = "ViewHostMsg_SetSecurityIcon"
TITLE = "ViewHostMsg_UpdateTitle"
NAVIGATION_MESSAGES = (FRAME_NAVIGATE, UPDATE_STATE, START, STOP, SECURITY_ICON, TITLE)


class Navigation:
    def __init__(self, routing, sent_ms, params):
        self.routing = routing
        self.sent_ms = sent_ms
        self.url = params.get("url", "")
        self.history = bool(params.get("history_key"))
        self.target = params.get("page_id") if self.history else None
        self.messages = []  # the view's messages until its next navigation
        self.first_stop_ms = None
        self.done_ms = None  # the last DidStopLoading's arrival
        self.address_title = False  # a history request's UpdateTitle with the address

    def add(self, entry):
        self.messages.append(entry)
        if entry["name"] == STOP:
            if self.first_stop_ms is None:
                self.first_stop_ms = entry["t_ms"]
            self.done_ms = entry["t_ms"]


def record_of(entry):
    params = entry.get("params")
    if isinstance(params, list) and len(params) == 1 and isinstance(params[0], dict):
        return params[0]
    return {}


def navigations_by_view(entries):
    """routing id -> its navigations in order, for the views that were asked to navigate."""
    views = {}
    for e in entries:
        if e.get("dir") == "out" and e.get("name") == "ViewMsg_Navigate":
            views.setdefault(e["routing"], []).append(Navigation(e["routing"], e["t_ms"],
                                                                 record_of(e)))
        elif e.get("dir") == "in" and e.get("routing") in views:
            views[e["routing"]][-1].add(e)
    return views


def signature(entry):
    """What a navigation message is compared by."""
    name, params = entry["name"], entry.get("params") or []
    if name == FRAME_NAVIGATE:
        record = record_of(entry)
        return (name, record.get("page_id"), record.get("transition"))
    if name in (UPDATE_STATE, SECURITY_ICON):
        return (name, params[0] if params else None)
    if name == TITLE:
        return (name, params[0] if params else None, params[1] if len(params) > 1 else None)
    return (name,)


def title_of(url):
    match = re.search(r"/load/p(\d+)\.html$", url)
    return "Load page %s" % match.group(1) if match else None


def expected_messages(nav, page_id, title):
    commit = [(FRAME_NAVIGATE, page_id, 0), (UPDATE_STATE, page_id), (START,),
              (SECURITY_ICON, page_id), (TITLE, page_id, title), (STOP,)]
    if nav.history:
        return [(FRAME_NAVIGATE, page_id, 0), (UPDATE_STATE, page_id), (STOP,)] + commit
    return [(FRAME_NAVIGATE, page_id, 1), (UPDATE_STATE, page_id), (START,)] + commit


def check_navigation(nav, earlier_pages):
    """What is wrong with one navigation's messages, or None."""
    got = [signature(e) for e in nav.messages if e["name"] in NAVIGATION_MESSAGES]
    if nav.history and got[2:4] == [(STOP,), (TITLE, nav.target, nav.url)]:
        nav.address_title = True
        del got[3]
    pages = [s[1] for s in got if s[0] == FRAME_NAVIGATE]
    if len(pages) != 2:
        problem = "%d FrameNavigate instead of 2" % len(pages)
    elif nav.history and pages[0] != nav.target:
        problem = "the history request for page %s reported page %s" % (nav.target, pages[0])
    elif pages[0] != pages[1]:
        problem = "the request committed page %s, the control page %s" % (pages[0], pages[1])
    elif not nav.history and pages[0] in earlier_pages:
        problem = "the new page took page id %s, which the view had before" % pages[0]
    else:
        title = title_of(nav.url)
        expected = expected_messages(nav, pages[0], title)
        if title is None:  # a page whose title is not known: any
            got = [s[:2] + (None,) if s[0] == TITLE else s for s in got]
        if got == expected:
            return None
        problem = "expected %s" % expected
    return "%s: %s; its messages: %s" % (
        "history request" if nav.history else "navigation to %s" % nav.url, problem, got)


def check_views(entries, views_navigations, most_listed=20):
    """Every view's navigations, the UpdateState after each FrameNavigate, and that no page id is
    shared between views; prints what is wrong and returns the failures."""
    failures = []
    # Among each view's own messages, every FrameNavigate is followed at once by the UpdateState
    # of its page.
    by_view = {}
    for e in entries:
        if e.get("dir") == "in" and e.get("routing") in views_navigations:
            by_view.setdefault(e["routing"], []).append(e)
    owner = {}  # page id -> the first view that reported it
    for routing, messages in sorted(by_view.items()):
        for i, e in enumerate(messages):
            if e["name"] != FRAME_NAVIGATE:
                continue
            page_id = record_of(e).get("page_id")
            following = messages[i + 1] if i + 1 < len(messages) else None
            if following is None or following["name"] != UPDATE_STATE or \
                    (following.get("params") or [None])[0] != page_id:
                failures.append("view %s: FrameNavigate of page %s is followed by %s" % (
                    routing, page_id, signature(following) if following else "nothing"))
            if owner.setdefault(page_id, routing) != routing:
                failures.append("page id %s reported by views %s and %s" %
                                (page_id, owner[page_id], routing))
                owner[page_id] = routing  # one failure for each change of view
    for routing, navigations in sorted(views_navigations.items()):
        pages = set()
        for k, nav in enumerate(navigations):
            problem = check_navigation(nav, pages)
            if problem:
                failures.append("view %s, navigation %d, %s" % (routing, k + 1, problem))
            pages.update(record_of(e).get("page_id") for e in nav.messages
                         if e["name"] == FRAME_NAVIGATE)
    count = sum(len(n) for n in views_navigations.values())
    print("navigations: %d by %d views, %d with wrong messages or page ids" % (
        count, len(views_navigations), len(failures)))
    history = [nav for n in views_navigations.values() for nav in n if nav.history]
    if history:
        print("history requests: %d, %d with the page's address as a title before the control's "
              "commit" % (len(history), sum(nav.address_title for nav in history)))
    if len(failures) > most_listed:
        failures = failures[:most_listed] + ["... and %d more" % (len(failures) - most_listed)]
    return failures


def percentile(values, fraction):
    """The value below which that fraction of the values lies (nearest rank)."""
    ordered = sorted(values)
    rank = max(1, int(-(-fraction * len(ordered) // 1)))  # ceil
    return ordered[min(rank, len(ordered)) - 1]


def describe_times(values, tail=0.95):
    if not values:
        return "no figures"
    return "median %.1f ms, p%d %.1f ms, worst %.1f ms over %d" % (
        statistics.median(values), round(tail * 100), percentile(values, tail), max(values),
        len(values))
