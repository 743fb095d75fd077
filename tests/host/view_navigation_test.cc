/*
 * Tests ViewNavigation, which turns a view's browser requests, control completions and in-page
 * navigations into page identifiers, back and forward lists and reports to a NavigationHost.
 * RecordingHost takes the host's place and turns each report into a log line, so tests compare the
 * exact sequence. Fixture wires one PageIdSource and one host into a view, and cases that care
 * about numbering start the counter with Set. The last test runs two threads against one view
 * while a second view draws from the same counter, and checks consistency after every step.
 */
#include "host/view_navigation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// Records what the navigation code reports, in order; the current URL is the hosting window's.
class RecordingHost : public NavigationHost {
 public:
  std::string CurrentUrl() override { return current_url; }
  void SetCurrentUrl(const std::string& url) override { current_url = url; }
  // Writes two lines per report, so the concurrency test can check that each FrameNavigate is
  // followed at once by the UpdateState of the same page id. The transition is logged as given: 1
  // at a browser request, 0 at a commit and 4 for an in-page navigation in these tests.
  void SendFrameNavigate(const std::string& url, std::int32_t page_id,
                         std::int32_t transition) override {
    log.push_back("FrameNavigate " + std::to_string(page_id) + " " + std::to_string(transition) +
                  " " + url);
    log.push_back("UpdateState " + std::to_string(page_id) + " backforward");
  }
  void SendDidStartLoading() override { log.push_back("DidStartLoading"); }
  void SendDisplayTextAsTitle(std::int32_t page_id) override {
    log.push_back("UpdateTitle " + std::to_string(page_id));
  }
  void PostGoBack() override { log.push_back("GoBack"); }
  void PostGoForward() override { log.push_back("GoForward"); }

  // Read through CurrentUrl and written through SetCurrentUrl; tests also set it directly to fake
  // what the window shows before a commit.
  std::string current_url;
  std::vector<std::string> log;
};

struct Fixture {
  PageIdSource ids;
  RecordingHost host;
  // Declared after host and ids, so both exist when the view is built from them, and the view is
  // destroyed before either.
  ViewNavigation navigation{host, ids};

  // A typed browser request with no page id; the view takes its identifier from ids.
  void Navigate(const std::string& url) {
    ViewNavigation::Request request;
    request.url = url;
    request.typed = true;
    navigation.OnBrowserRequest(request);
  }
  // A history request for a given page id; the outcome tells whether the view replayed it from its
  // lists or navigated to it afresh.
  ViewNavigation::RequestOutcome History(std::int32_t page_id, const std::string& url) {
    ViewNavigation::Request request;
    request.page_id = page_id;
    request.url = url;
    request.history = true;
    return navigation.OnBrowserRequest(request);
  }
  // Pages 1 to 4 committed by browser requests, each completed by the control.
  void FourPages() {
    // Afterwards the view shows page 4 with back list 1, 2, 3 and next identifier 5. The log is
    // cleared, so tests see only their own reports.
    for (int i = 1; i <= 4; ++i) {
      const std::string url = "http://a/" + std::to_string(i);
      Navigate(url);
      navigation.OnNavigateComplete(url, true, false);
    }
    host.log.clear();
  }
};

using Log = std::vector<std::string>;

TEST(ViewNavigationTest, ABrowserNavigationIsReportedAtTheRequestAndAgainAtTheCommit) {
  Fixture f;
  f.Navigate("http://a/");
  f.navigation.OnNavigateComplete("http://a/", true, false);
  // The request reports transition 1 and the commit transition 0 for the same page 1, each
  // followed by DidStartLoading. Committing the requested address takes no new identifier, so
  // nothing enters the back list.
  EXPECT_EQ(f.host.log,
            (Log{"FrameNavigate 1 1 http://a/", "UpdateState 1 backforward", "DidStartLoading",
                 "FrameNavigate 1 0 http://a/", "UpdateState 1 backforward", "DidStartLoading"}));
  EXPECT_EQ(f.navigation.page_id(), 1);
  EXPECT_TRUE(f.navigation.snapshot().back_list.empty());
}

TEST(ViewNavigationTest, CommitsDecidePageIdentifiers) {
  struct Case {
    const char* name;
    const char* shown;      // the current URL before the commit
    const char* committed;  // what the control completes
    bool new_entry;
    std::int32_t page_id;
    std::vector<std::int32_t> back;
  };
  // Start: page 7 shown at "http://a/x", next identifier 8.
  const Case cases[] = {
      {"same address but a trailing slash", "http://a/x", "http://a/x/", true, 7, {}},
      {"redirect that added an entry", "http://a/x", "http://b/", true, 8, {7}},
      {"other address without a new entry", "http://a/x", "http://b/", false, 7, {}},
      {"nothing shown yet", "", "http://b/", true, 8, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.ids.Set(7);
    f.Navigate("http://a/x");
    f.host.current_url = c.shown;
    f.navigation.OnNavigateComplete(c.committed, c.new_entry, false);
    EXPECT_EQ(f.navigation.page_id(), c.page_id);
    EXPECT_EQ(f.navigation.snapshot().back_list, c.back);
  }
}

TEST(ViewNavigationTest, ScriptAndErrorPageAddressesAreNeverCommitted) {
  Fixture f;
  f.navigation.SetErrorPageBase("http://errors.example/page?x=1");
  for (const char* url : {"javascript:alert(1)", "VBScript:x", "",
                          "http://errors.example/page?x=1&url=http%3A%2F%2Fa&error="}) {
    SCOPED_TRACE(url);
    // Each address is offered both as a completion and as a typed request. An address that extends
    // the error page base with more query parameters is refused like the script and empty ones.
    f.navigation.OnNavigateComplete(url, true, false);
    f.Navigate(url);
  }
  EXPECT_TRUE(f.host.log.empty());
  EXPECT_EQ(f.navigation.page_id(), NavigationHistory::kNoPage);
}

TEST(ViewNavigationTest, BackThreePagesTakesThreeSingleStepsAndForwardUndoesThem) {
  Fixture f;
  f.FourPages();
  // Going from page 4 to page 1 posts one GoBack per step, three here, before the single commit
  // report; a replay reports no DidStartLoading.
  EXPECT_EQ(f.History(1, "http://a/1"), ViewNavigation::RequestOutcome::kReplayed);
  EXPECT_EQ(f.host.log, (Log{"GoBack", "GoBack", "GoBack", "FrameNavigate 1 0 http://a/1",
                             "UpdateState 1 backforward"}));
  ViewNavigation::Snapshot s = f.navigation.snapshot();
  EXPECT_EQ(s.page_id, 1);
  EXPECT_TRUE(s.back_list.empty());
  // Both lists hold the nearest page last: the back list runs from oldest to nearest, the forward
  // list from farthest to nearest.
  EXPECT_EQ(s.forward_list, (std::vector<std::int32_t>{4, 3, 2}));

  f.host.log.clear();
  EXPECT_EQ(f.History(4, "http://a/4"), ViewNavigation::RequestOutcome::kReplayed);
  EXPECT_EQ(f.host.log, (Log{"GoForward", "GoForward", "GoForward", "FrameNavigate 4 0 http://a/4",
                             "UpdateState 4 backforward"}));
  s = f.navigation.snapshot();
  EXPECT_EQ(s.back_list, (std::vector<std::int32_t>{1, 2, 3}));
  EXPECT_TRUE(s.forward_list.empty());
}

TEST(ViewNavigationTest, AHistoryPageInNeitherListIsNavigatedToFromNothingShown) {
  Fixture f;
  f.FourPages();
  // Page 99 is in neither list, so GoBack and GoForward cannot reach it. The view navigates
  // instead, keeps the requested id 99 and sets the host's URL.
  EXPECT_EQ(f.History(99, "http://a/99"), ViewNavigation::RequestOutcome::kNavigate);
  EXPECT_EQ(f.host.log, (Log{"FrameNavigate 99 0 http://a/99", "UpdateState 99 backforward",
                             "DidStartLoading"}));
  EXPECT_EQ(f.navigation.page_id(), 99);
  EXPECT_EQ(f.host.current_url, "http://a/99");
}

TEST(ViewNavigationTest, AnInPageNavigationTakesANewPageWithItsTitle) {
  Fixture f;
  f.FourPages();
  f.navigation.OnInPageNavigate("http://a/4#part");
  // The fragment navigation takes the next identifier, 5, with transition 4, and asks for the
  // title of 5 instead of reporting DidStartLoading.
  EXPECT_EQ(f.host.log, (Log{"FrameNavigate 5 4 http://a/4#part", "UpdateState 5 backforward",
                             "UpdateTitle 5"}));
  EXPECT_EQ(f.navigation.snapshot().back_list, (std::vector<std::int32_t>{1, 2, 3, 4}));
}

TEST(ViewNavigationTest, ABrowserNavigationDropsThePagesAhead) {
  Fixture f;
  f.FourPages();
  // After going back to 2, pages 3 and 4 are ahead. The new request takes 5 and discards them,
  // leaving 1 and 2 behind.
  f.History(2, "http://a/2");
  f.Navigate("http://a/new");
  const ViewNavigation::Snapshot s = f.navigation.snapshot();
  EXPECT_EQ(s.page_id, 5);
  EXPECT_EQ(s.back_list, (std::vector<std::int32_t>{1, 2}));
  EXPECT_TRUE(s.forward_list.empty());
}

TEST(PageIdSourceTest, TheBrowserSetsAndSkipsIdentifiers) {
  PageIdSource ids;
  EXPECT_EQ(ids.Take(), 1);
  ids.Set(40);
  ids.Skip(2);
  EXPECT_EQ(ids.Take(), 43);
  ids.Set(5);  // lower than before: taken as given
  EXPECT_EQ(ids.Take(), 5);
  ids.Set(0x7FFFFFF0);
  // Twice 0x7FFFFFF0 exceeds the largest 32-bit signed value, so Skip leaves the counter where Set
  // put it instead of wrapping.
  ids.Skip(0x7FFFFFF0);  // would pass the largest identifier: refused
  EXPECT_EQ(ids.Peek(), 0x7FFFFFF0);
}

// The main thread (browser requests, history replays) and the control thread (the control's
// completions and frame navigations) race on one view while a second view takes identifiers
// from the same counter. After every step of either thread the view's state is consistent: the
// shown page and both lists hold distinct identifiers, each already handed out; and the reports
// are well formed: every FrameNavigate is followed at once by its UpdateState.
TEST(ViewNavigationTest, CommitsOfTwoThreadsLeaveTheHistoryConsistentAfterEveryStep) {
  // Both views draw from ids, so their identifiers interleave, and the final check can show that
  // no id reaches both hosts.
  PageIdSource ids;
  RecordingHost host;
  ViewNavigation navigation(host, ids);
  RecordingHost other_host;
  ViewNavigation other(other_host, ids);
  constexpr int kSteps = 4000;
  // Holds all three threads until each is ready, so their loops overlap instead of running one
  // after another.
  std::barrier start(3);
  std::atomic<int> broken{0};

  // Peeks the counter after taking the snapshot, so every id in the snapshot was handed out below
  // next. An id that is kNoPage, not below next, or seen twice counts as broken; the counter is
  // atomic because both threads call check.
  auto check = [&] {
    const ViewNavigation::Snapshot s = navigation.snapshot();
    std::set<std::int32_t> seen;
    const std::int32_t next = ids.Peek();
    auto add = [&](std::int32_t id) {
      if (id == NavigationHistory::kNoPage || id >= next || !seen.insert(id).second) ++broken;
    };
    for (std::int32_t id : s.back_list) add(id);
    for (std::int32_t id : s.forward_list) add(id);
    if (s.page_id != NavigationHistory::kNoPage) add(s.page_id);
  };

  std::thread main_thread([&] {
    std::mt19937 random(1);
    start.arrive_and_wait();
    for (int i = 0; i < kSteps; ++i) {
      ViewNavigation::Request request;
      const ViewNavigation::Snapshot s = navigation.snapshot();
      // Roughly one request in three targets a random back-list page, and otherwise one in four a
      // random forward-list page. The rest are plain browser requests. The snapshot may be stale
      // by the time the request runs, so the chosen id may have left both lists.
      if (random() % 3 == 0 && !s.back_list.empty()) {
        request.history = true;
        request.page_id = s.back_list[random() % s.back_list.size()];
      } else if (random() % 4 == 0 && !s.forward_list.empty()) {
        request.history = true;
        request.page_id = s.forward_list[random() % s.forward_list.size()];
      }
      request.url = "http://main/" + std::to_string(i);
      navigation.OnBrowserRequest(request);
      check();
    }
  });
  std::thread control_thread([&] {
    std::mt19937 random(2);
    start.arrive_and_wait();
    for (int i = 0; i < kSteps; ++i) {
      // One step in five is an in-page navigation. The rest complete one of seven addresses with
      // new_entry drawn at random, so some commits match the shown address and some do not.
      if (random() % 5 == 0) {
        navigation.OnInPageNavigate("http://control/frame" + std::to_string(i));
      } else {
        navigation.OnNavigateComplete("http://control/" + std::to_string(i % 7), random() % 2,
                                      false);
      }
      check();
    }
  });
  std::thread other_view([&] {
    start.arrive_and_wait();
    for (int i = 0; i < kSteps; ++i) {
      other.OnNavigateComplete("http://other/" + std::to_string(i), true, false);
    }
  });
  main_thread.join();
  control_thread.join();
  other_view.join();
  EXPECT_EQ(broken.load(), 0);

  // Well-formed reports, and no identifier reported by both views.
  std::set<std::int32_t> ours;
  // The logs are read only after all threads have joined. substr(14) skips "FrameNavigate ", and
  // stoi stops at the space before the transition, yielding the page id.
  for (std::size_t i = 0; i < host.log.size(); ++i) {
    if (host.log[i].starts_with("FrameNavigate ")) {
      ASSERT_LT(i + 1, host.log.size());
      const std::int32_t id = std::stoi(host.log[i].substr(14));
      EXPECT_EQ(host.log[i + 1], "UpdateState " + std::to_string(id) + " backforward");
      ours.insert(id);
    }
  }
  for (const std::string& line : other_host.log) {
    if (line.starts_with("FrameNavigate ")) {
      EXPECT_EQ(ours.count(std::stoi(line.substr(14))), 0u);
    }
  }
}

}  // namespace
