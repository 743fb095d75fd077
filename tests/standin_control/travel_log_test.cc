// The control's history through ITravelLogStg: counts across back and forward, frame
// navigations as entries of their own, location.replace in place.
#include <mshtml.h>
#include <tlogstg.h>
#include <windows.h>

#include <gtest/gtest.h>

#include "base/win/com_ptr.h"
#include "base/win/scoped_bstr.h"
#include "base/win/scoped_co_task_memory.h"
#include "base/win/scoped_variant.h"
#include "test_container.h"
#include "test_util.h"

namespace standin::test {

using base::win::ComPtr;
using base::win::ScopedBstr;
namespace {

// Each test gets a fresh container, which TearDown destroys. If Create failed, container_ is null
// and Destroy is skipped.
class TravelLogTest : public testing::Test {
 protected:
  void SetUp() override {
    container_ = TestContainer::Create();
    ASSERT_TRUE(container_);
  }
  void TearDown() override {
    if (container_) container_->Destroy();
  }
  // Clearing first leaves the recorder with only this navigation's events. A failed assertion
  // returns from Load only, not from the calling test.
  void Load(const wchar_t* path) {
    container_->events().Clear();
    ASSERT_EQ(container_->Navigate(ServerUrl(path)), S_OK);
    ASSERT_TRUE(container_->WaitForDocument(ServerUrl(path)));
  }
  // The counts as hosts read them: QueryService(IID_ITravelLogStg), GetCount.
  std::pair<DWORD, DWORD> Counts() {
    const ComPtr<IServiceProvider> services =
        ComPtr<IWebBrowser2>(container_->browser()).As<IServiceProvider>();
    ComPtr<ITravelLogStg> log;
    if (!services || FAILED(services->QueryService(__uuidof(ITravelLogStg), __uuidof(ITravelLogStg),
                                                   log.PutVoid()))) {
      // A pair no step expects, so a missing log service shows up as a count mismatch instead of a
      // crash.
      return {99, 99};
    }
    DWORD back = 0;
    DWORD forward = 0;
    // The results of GetCount are not checked, and a failed call leaves its count at 0.
    log->GetCount(TLEF_RELATIVE_BACK, &back);
    log->GetCount(TLEF_RELATIVE_FORE, &forward);
    return {back, forward};
  }
  std::wstring Location() {
    ScopedBstr url;
    // The call's result is not checked; the comparison against the expected URL does the checking.
    container_->browser()->get_LocationURL(url.Put());
    return std::wstring(url.View());
  }

  ComPtr<TestContainer> container_;
};

TEST_F(TravelLogTest, CountsAcrossBackAndForward) {
  // A fresh container starts with an empty history. After the three loads, page4 is shown with
  // page3 and page2 behind it, so back is 2 and forward is 0.
  EXPECT_EQ(Counts(), (std::pair<DWORD, DWORD>{0, 0}));
  Load(L"/standin/page2.html");
  Load(L"/standin/page3.html");
  Load(L"/standin/page4.html");
  struct Step {
    const char* name;
    bool go_back;
    HRESULT result;
    const wchar_t* shown;
    DWORD back;
    DWORD forward;
  };
  // Steps run in order, each starting where the last one left off. From page4, two backs reach
  // page2 (back 0, forward 2) and a third back fails with E_FAIL. Two forwards then return to
  // page4 (back 2, forward 0), and a third forward fails.
  const Step steps[] = {
      {"back to 3", true, S_OK, L"/standin/page3.html", 1, 1},
      {"back to 2", true, S_OK, L"/standin/page2.html", 0, 2},
      {"no further back", true, E_FAIL, L"/standin/page2.html", 0, 2},
      {"forward to 3", false, S_OK, L"/standin/page3.html", 1, 1},
      {"forward to 4", false, S_OK, L"/standin/page4.html", 2, 0},
      {"no further forward", false, E_FAIL, L"/standin/page4.html", 2, 0},
  };
  EXPECT_EQ(Counts(), (std::pair<DWORD, DWORD>{2, 0}));
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    container_->events().Clear();
    IWebBrowser2* browser = container_->browser();
    // GoBack and GoForward return once the travel has started, so the document is waited for
    // separately.
    ASSERT_EQ(step.go_back ? browser->GoBack() : browser->GoForward(), step.result);
    // Failed steps navigate nowhere, so only the location and counts are checked for them.
    if (step.result == S_OK) {
      ASSERT_TRUE(container_->WaitForDocument(ServerUrl(step.shown)));
      // Travelling fires BeforeNavigate2 and reports the new back and forward states.
      const auto& events = container_->events().events();
      // The events were cleared before the call, so the first one recorded must be the travel's
      // BeforeNavigate2.
      EXPECT_EQ(events.front().name, "BeforeNavigate2");
      bool back_reported = false;
      for (const RecordedEvent& e : events) {
        // 105 is CommandStateChange. Its back report must be enabled exactly when back entries
        // remain, e.g. disabled after "back to 2", where back is 0.
        if (e.id == 105 && e.number == CSC_NAVIGATEBACK) {
          back_reported = true;
          EXPECT_EQ(e.enable, step.back > 0);
        }
      }
      EXPECT_TRUE(back_reported);
    }
    EXPECT_EQ(Location(), ServerUrl(step.shown));
    // The counts are read after the document completed, so they show the finished travel.
    EXPECT_EQ(Counts(), (std::pair<DWORD, DWORD>{step.back, step.forward}));
  }
  // A new page drops the forward entries.
  ASSERT_EQ(container_->browser()->GoBack(), S_OK);
  ASSERT_TRUE(container_->WaitForDocument(ServerUrl(L"/standin/page3.html")));
  // From page3, with page4 ahead, loading index drops page4. Back then holds page2 and page3, so
  // the counts are 2 and 0.
  Load(L"/standin/index.html");
  EXPECT_EQ(Counts(), (std::pair<DWORD, DWORD>{2, 0}));
}

// What a host reading the history with an enumerator sees: each entry's URL in turn from Next,
// and a clone that goes on from where its original stood.
std::wstring NextUrl(IEnumTravelLogEntry* entries) {
  ComPtr<ITravelLogEntry> entry;
  ULONG fetched = 0;
  // Any result but S_OK gives "(none)", including S_FALSE at the end of the list.
  if (entries->Next(1, entry.Put(), &fetched) != S_OK || fetched != 1 || !entry) return L"(none)";
  LPWSTR raw_url = nullptr;
  const HRESULT got = entry->GetURL(&raw_url);
  // The URL is task memory owned by the caller, and wrapping it before the checks frees it on
  // every return path.
  const base::win::ScopedCoTaskMemory<LPWSTR> url(raw_url);
  if (FAILED(got) || !url) return L"(no url)";
  return std::wstring(url.Get());
}

TEST_F(TravelLogTest, AClonedEnumeratorKeepsItsPosition) {
  Load(L"/standin/page2.html");
  Load(L"/standin/page3.html");
  Load(L"/standin/page4.html");
  const ComPtr<IServiceProvider> services =
      ComPtr<IWebBrowser2>(container_->browser()).As<IServiceProvider>();
  ASSERT_TRUE(services);
  ComPtr<ITravelLogStg> log;
  ASSERT_EQ(services->QueryService(__uuidof(ITravelLogStg), __uuidof(ITravelLogStg), log.PutVoid()),
            S_OK);
  ComPtr<IEnumTravelLogEntry> entries;
  // A back enumerator lists the nearest entry first: page3, then page2.
  ASSERT_EQ(log->EnumEntries(TLEF_RELATIVE_BACK, entries.Put()), S_OK);
  EXPECT_EQ(NextUrl(entries.Get()), ServerUrl(L"/standin/page3.html"));
  ComPtr<IEnumTravelLogEntry> clone;
  // The clone is made after one Next, so it stands at page2, as its original does.
  ASSERT_EQ(entries->Clone(clone.Put()), S_OK);
  // Advancing the clone leaves the original where it was, so each reads page2 in turn.
  EXPECT_EQ(NextUrl(clone.Get()), ServerUrl(L"/standin/page2.html"));
  EXPECT_EQ(NextUrl(entries.Get()), ServerUrl(L"/standin/page2.html"));
  // The clone is now past the last back entry.
  EXPECT_EQ(NextUrl(clone.Get()), L"(none)");
  // After Reset the clone starts again; the original does not move with it.
  ASSERT_EQ(clone->Reset(), S_OK);
  EXPECT_EQ(NextUrl(clone.Get()), ServerUrl(L"/standin/page3.html"));
  // The original stays at the end, because Reset moved only the clone.
  EXPECT_EQ(NextUrl(entries.Get()), L"(none)");
}

// A frame navigating inside index adds an entry to the top-level history, while the top's location
// stays index.
TEST_F(TravelLogTest, FrameNavigationsAreEntries) {
  Load(L"/standin/index.html");
  // Loading index, including its frame's first load, adds no back entry on a fresh container.
  EXPECT_EQ(Counts(), (std::pair<DWORD, DWORD>{0, 0}));
  // The frame navigates on its own (Navigate2 on the frame's browser object).
  const auto& events = container_->events().events();
  // This event for frame.html carries the frame's browser object in its frame field, which is used
  // to navigate the frame alone.
  const auto frame_event = std::find_if(events.begin(), events.end(), [](const RecordedEvent& e) {
    return e.id == 252 && e.url.ends_with(L"/frame.html");
  });
  ASSERT_NE(frame_event, events.end());
  const ComPtr<IWebBrowser2> frame = frame_event->frame.As<IWebBrowser2>();
  ASSERT_TRUE(frame);
  container_->events().Clear();
  base::win::ScopedVariant url;
  V_VT(url.Get()) = VT_BSTR;
  V_BSTR(url.Get()) = ::SysAllocString(ServerUrl(L"/standin/frame2.html").c_str());
  VARIANT empty;
  ::VariantInit(&empty);
  ASSERT_EQ(frame->Navigate2(url.Get(), &empty, &empty, &empty, &empty), S_OK);
  // Waits for an event with frame2's URL, because the top document's URL does not change here.
  ASSERT_TRUE(container_->WaitForEvent(
      [](const RecordedEvent& e) { return e.id == 259 && e.url.ends_with(L"/frame2.html"); }));
  // The one back entry is the frame's previous page.
  EXPECT_EQ(Counts(), (std::pair<DWORD, DWORD>{1, 0}));
  EXPECT_EQ(Location(), ServerUrl(L"/standin/index.html"));

  // Back moves the frame only: the top level is not navigated.
  container_->events().Clear();
  ASSERT_EQ(container_->browser()->GoBack(), S_OK);
  ASSERT_TRUE(container_->WaitForEvent(
      [](const RecordedEvent& e) { return e.id == 259 && e.url.ends_with(L"/frame.html"); }));
  const ComPtr<IUnknown> top = ComPtr<IWebBrowser2>(container_->browser()).As<IUnknown>();
  // Every BeforeNavigate2 (250) recorded after the back must be the frame's; a top-level one would
  // be described as "top".
  for (const std::string& event : Described(container_->events().events(), {250}, top.Get())) {
    EXPECT_EQ(event, "BeforeNavigate2 frame /standin/frame.html");
  }
  // After the back, the frame's travel has become one forward entry.
  EXPECT_EQ(Counts(), (std::pair<DWORD, DWORD>{0, 1}));
}

// replace puts page4 in page3's entry instead of adding one, so back still holds only page2, and
// going back skips page3.
TEST_F(TravelLogTest, LocationReplaceKeepsTheCount) {
  Load(L"/standin/page2.html");
  Load(L"/standin/page3.html");
  const ComPtr<IHTMLDocument2> document = container_->Document();
  ComPtr<IHTMLLocation> location;
  ASSERT_EQ(document->get_location(location.Put()), S_OK);
  ScopedBstr target{ServerUrl(L"/standin/page4.html")};
  container_->events().Clear();
  // replace is called through the document's location object, as a page script would call it.
  ASSERT_EQ(location->replace(target.Get()), S_OK);
  ASSERT_TRUE(container_->WaitForDocument(ServerUrl(L"/standin/page4.html")));
  EXPECT_EQ(Counts(), (std::pair<DWORD, DWORD>{1, 0}));
  container_->events().Clear();
  ASSERT_EQ(container_->browser()->GoBack(), S_OK);
  ASSERT_TRUE(container_->WaitForDocument(ServerUrl(L"/standin/page2.html")));
  // page4 is now the forward entry, and page3 is no longer in the history.
  EXPECT_EQ(Counts(), (std::pair<DWORD, DWORD>{0, 1}));
}

}  // namespace
}  // namespace standin::test
