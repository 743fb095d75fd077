// The events of navigations, in the order the real control fires them, with the argument layout
// hosts read. The order follows the documentation of DWebBrowserEvents2: BeforeNavigate2 before
// anything is fetched; the address as the title while the page loads, the page's title once
// parsed; NavigateComplete2 once the document exists; DocumentComplete once per frame, the top
// level's last; DownloadComplete whenever a navigation ends, also when it failed.
#include <mshtml.h>
#include <shlobj.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/win/com_ptr.h"
#include "base/win/scoped_bstr.h"
#include "base/win/scoped_co_task_memory.h"
#include "base/win/scoped_handle.h"
#include "base/win/scoped_safe_array.h"
#include "base/win/scoped_variant.h"
#include "channel/standin_channel.h"
#include "dom_helpers.h"
#include "test_container.h"
#include "test_util.h"
#include "text.h"

namespace standin::test {

using base::win::ComPtr;
using base::win::SameObject;
using base::win::ScopedBstr;
using base::win::ScopedVariant;
using base::win::VariantText;
namespace {

// Each test gets a fresh container; the fixture keeps the top-level browser's IUnknown so that
// event descriptions can tell the top level ("top") from frames ("frame") by object identity.
class NavigationEventsTest : public testing::Test {
 protected:
  void SetUp() override {
    container_ = TestContainer::Create();
    ASSERT_TRUE(container_);
    // QueryInterface for IID_IUnknown gives the identity that Described compares each event's
    // browser argument with.
    top_ = container_->browser()->QueryInterface(IID_IUnknown, top_unknown_.PutVoid());
  }
  void TearDown() override {
    if (container_) container_->Destroy();
  }
  // Describes only the DISPIDs in kNavigationEvents, as the short strings the expected lists use,
  // in the order they were recorded.
  std::vector<std::string> Events() const {
    return Described(container_->events().events(), kNavigationEvents, top_unknown_.Get());
  }
  // Returns the earliest recorded event with this DISPID, or nullptr, which the callers turn into
  // a failed ASSERT_TRUE.
  const RecordedEvent* First(DISPID id) const {
    for (const RecordedEvent& e : container_->events().events()) {
      if (e.id == id) return &e;
    }
    return nullptr;
  }
  // Position of the first journal line starting with prefix, or journal.size() when there is none;
  // so an EXPECT_LT between two lookups fails when the first is missing, and comparing with size()
  // checks only that a line is present.
  size_t JournalIndex(const std::string& prefix) const {
    const auto& journal = container_->journal();
    const auto it = std::find_if(journal.begin(), journal.end(),
                                 [&](const std::string& line) { return line.starts_with(prefix); });
    return static_cast<size_t>(it - journal.begin());
  }

  ComPtr<TestContainer> container_;
  ComPtr<IUnknown> top_unknown_;
  HRESULT top_ = S_OK;
};

// Index page with a title, an iframe and an icon link: the expected list shows the top level's
// NavigateComplete2 before the frame starts, the frame's DocumentComplete before the top level's,
// and one DownloadComplete per navigation.
TEST_F(NavigationEventsTest, PageWithTitleFrameAndIconLink) {
  ASSERT_EQ(container_->Navigate(ServerUrl(L"/standin/index.html")), S_OK);
  ASSERT_TRUE(container_->WaitForDocument(ServerUrl(L"/standin/index.html")));

  const std::vector<std::string> expected = {
      "BeforeNavigate2 top /standin/index.html",
      "DownloadBegin",
      "TitleChange /standin/index.html",
      "CommandStateChange 2 0",
      "CommandStateChange 1 0",
      "NavigateComplete2 top /standin/index.html",
      "TitleChange Stand-in index",
      "BeforeNavigate2 frame /standin/frame.html",
      "DownloadBegin",
      "NavigateComplete2 frame /standin/frame.html",
      "DownloadComplete",
      "DocumentComplete frame /standin/frame.html",
      "DownloadComplete",
      "DocumentComplete top /standin/index.html",
  };
  EXPECT_EQ(Events(), expected);

  // Arguments in reverse order; the navigation's strings and numbers by reference.
  const RecordedEvent* before = First(250);
  ASSERT_TRUE(before);
  // BeforeNavigate2 has seven arguments, read back to front: rgvarg[6] the browser, [5] the URL,
  // [4] the flags, [3] to [1] target frame, post data and headers, and [0] the Cancel flag the
  // host may set.
  ASSERT_EQ(before->argument_count, 7u);
  EXPECT_EQ(before->types[0], VT_BYREF | VT_BOOL);
  for (size_t i = 1; i <= 5; ++i) EXPECT_EQ(before->types[i], VT_BYREF | VT_VARIANT) << i;
  EXPECT_EQ(before->types[6], VT_DISPATCH);
  // Inside the by-reference variants the URL is a BSTR and the flags a VT_I4.
  EXPECT_EQ(before->inner_types[5], VT_BSTR);
  EXPECT_EQ(before->inner_types[4], VT_I4);
  const RecordedEvent* complete = First(252);
  ASSERT_TRUE(complete);
  // NavigateComplete2 is (pDisp, URL), so rgvarg[1] is the browser and rgvarg[0] the by-reference
  // URL.
  ASSERT_EQ(complete->argument_count, 2u);
  EXPECT_EQ(complete->types[0], VT_BYREF | VT_VARIANT);
  EXPECT_EQ(complete->inner_types[0], VT_BSTR);
  EXPECT_EQ(complete->types[1], VT_DISPATCH);

  // The frame is a browser object of its own.
  const auto& events = container_->events().events();
  // Picked by URL suffix, since the first NavigateComplete2 recorded is the top level's.
  const auto frame_event = std::find_if(events.begin(), events.end(), [&](const RecordedEvent& e) {
    return e.id == 252 && e.url.ends_with(L"/standin/frame.html");
  });
  ASSERT_NE(frame_event, events.end());
  // The event's browser argument queried for IWebBrowser2; a frame answers with a browser object
  // distinct from the container's.
  const ComPtr<IWebBrowser2> frame = frame_event->frame.As<IWebBrowser2>();
  ASSERT_TRUE(frame);
  EXPECT_FALSE(SameObject(frame.Get(), container_->browser()));
  ScopedBstr frame_url;
  ASSERT_EQ(frame->get_LocationURL(frame_url.Put()), S_OK);
  EXPECT_EQ(frame_url.View(), ServerUrl(L"/standin/frame.html"));
  // Starts at VARIANT_TRUE so that only a call that writes VARIANT_FALSE passes.
  VARIANT_BOOL top_level = VARIANT_TRUE;
  EXPECT_EQ(frame->get_TopLevelContainer(&top_level), S_OK);
  EXPECT_EQ(top_level, VARIANT_FALSE);

  // LocationURL also through IDispatch, DISPID 211.
  DISPPARAMS none{};
  ScopedVariant location;
  // A property get with no arguments; the result comes back in location, which the ScopedVariant
  // clears.
  ASSERT_EQ(container_->browser()->Invoke(211, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET,
                                          &none, location.Get(), nullptr, nullptr),
            S_OK);
  // A result that is not text turns into an empty string and fails the comparison.
  EXPECT_EQ(VariantText(location.Get()).value_or(L""), ServerUrl(L"/standin/index.html"));

  // The container was asked for its host information, download control and drop target before
  // the page was reported, and the server window takes drops.
  EXPECT_LT(JournalIndex("site GetHostInfo"), JournalIndex("event NavigateComplete2"));
  EXPECT_LT(JournalIndex("site AmbientDlControl"), JournalIndex("event NavigateComplete2"));
  // Compared with the journal's size, this only checks that GetDropTarget was asked at some point.
  EXPECT_LT(JournalIndex("site GetDropTarget"), container_->journal().size());
  const HWND server = container_->ServerWindow();
  ASSERT_TRUE(server);
  // The window property OLE drag-and-drop registration sets on a window that accepts drops.
  EXPECT_TRUE(::GetPropW(server, L"OleDropTargetInterface"));

  // The page's title and icon link, read as hosts read them.
  const ComPtr<IHTMLDocument2> document = container_->Document();
  ASSERT_TRUE(document);
  ScopedBstr title;
  ASSERT_EQ(document->get_title(title.Put()), S_OK);
  EXPECT_EQ(title.View(), L"Stand-in index");
  ComPtr<IHTMLElementCollection> all;
  ASSERT_EQ(document->get_all(all.Put()), S_OK);
  ScopedVariant tag;
  // A BSTR variant naming the tag for tags(); the ScopedVariant frees the string at the end of the
  // test.
  V_VT(tag.Get()) = VT_BSTR;
  V_BSTR(tag.Get()) = ::SysAllocString(L"LINK");
  ComPtr<IDispatch> links_dispatch;
  ASSERT_EQ(all->tags(*tag, links_dispatch.Put()), S_OK);
  const ComPtr<IHTMLElementCollection> links = links_dispatch.As<IHTMLElementCollection>();
  ASSERT_TRUE(links);
  // A plain VARIANT suffices for VT_I4, which owns nothing to clear; item() gets it as both name
  // and index to fetch the first LINK.
  VARIANT index;
  ::VariantInit(&index);
  V_VT(&index) = VT_I4;
  V_I4(&index) = 0;
  ComPtr<IDispatch> link_dispatch;
  ASSERT_EQ(links->item(index, index, link_dispatch.Put()), S_OK);
  const ComPtr<IHTMLElement> link = link_dispatch.As<IHTMLElement>();
  ASSERT_TRUE(link);
  // value_or(L"-") makes a missing attribute fail as "-" rather than as an empty string.
  for (const auto& [name, value] :
       {std::pair{L"REL", L"shortcut icon"}, std::pair{L"HREF", L"/standin/icon.ico"}}) {
    ScopedVariant attribute;
    ScopedBstr attribute_name(std::wstring_view{name});
    ASSERT_EQ(link->getAttribute(attribute_name.Get(), 0, attribute.Get()), S_OK);
    EXPECT_EQ(VariantText(attribute.Get()).value_or(L"-"), value);
  }

  // The page, its frame and its image came from the server; the icon is the host's business.
  const std::vector<std::string> requests = ServerRequests();
  for (const char* wanted :
       {"GET /standin/index.html", "GET /standin/frame.html", "GET /standin/logo.png"}) {
    EXPECT_NE(std::find(requests.begin(), requests.end(), wanted), requests.end()) << wanted;
  }
  // The icon link is read from the page but never fetched by the control.
  EXPECT_EQ(std::find(requests.begin(), requests.end(), "GET /standin/icon.ico"), requests.end());
}

// Each case navigates, waits for the page finally shown, then checks NavigateError's status and
// that NavigateComplete2 and LocationURL both report the shown address rather than the requested
// one.
TEST_F(NavigationEventsTest, FailuresShowTheControlsErrorPage) {
  struct Case {
    const char* name;
    std::wstring url;
    std::wstring shown;  // the address of the page shown in the end
    // True when the status is a failure HRESULT, which only needs to be negative, instead of an
    // HTTP status matched exactly.
    bool error_status_is_hresult;
    long status;
  };
  // Port 1 on the loopback address, which the last case expects to fail with an HRESULT rather
  // than an HTTP status.
  const std::wstring unreachable = L"http://127.0.0.1:1/nowhere";
  const Case cases[] = {
      {"404 with a short body: the control's page", ServerUrl(L"/status/404"),
       L"res://ieframe.dll/http_404.htm#" + ServerUrl(L"/status/404"), false, 404},
      {"500: the control's page", ServerUrl(L"/status/500"),
       L"res://ieframe.dll/http_500.htm#" + ServerUrl(L"/status/500"), false, 500},
      {"404 with a long body: the server's page", ServerUrl(L"/status/404?size=2000"),
       ServerUrl(L"/status/404?size=2000"), false, 404},
      {"unreachable host: an HRESULT and the control's page", unreachable,
       L"res://ieframe.dll/dnserrordiagoff.htm#" + unreachable, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared per case so First finds this case's events and not the previous navigation's.
    container_->events().Clear();
    ASSERT_EQ(container_->Navigate(c.url), S_OK);
    ASSERT_TRUE(container_->WaitForDocument(c.shown));
    const RecordedEvent* error = First(271);
    ASSERT_TRUE(error);
    // NavigateError carries the requested URL, whereas NavigateComplete2 below carries the address
    // shown.
    EXPECT_EQ(error->url, c.url);
    // NavigateError is (pDisp, URL, Frame, StatusCode, Cancel); read back to front the status sits
    // at rgvarg[1], a by-reference VT_I4.
    ASSERT_EQ(error->argument_count, 5u);
    EXPECT_EQ(error->types[1], VT_BYREF | VT_VARIANT);
    EXPECT_EQ(error->inner_types[1], VT_I4);
    if (c.error_status_is_hresult) {
      // Failure HRESULTs have the high bit set, so as a long they are below zero.
      EXPECT_LT(error->number, 0);
    } else {
      EXPECT_EQ(error->number, c.status);
    }
    const RecordedEvent* complete = First(252);
    ASSERT_TRUE(complete);
    EXPECT_EQ(complete->url, c.shown);
    ScopedBstr location;
    ASSERT_EQ(container_->browser()->get_LocationURL(location.Put()), S_OK);
    EXPECT_EQ(location.View(), c.shown);
  }
}

// A 404 with a short body, event by event: NavigateError comes right after DownloadBegin and
// before anything about the error page, which then loads with the usual title, command-state and
// completion events.
TEST_F(NavigationEventsTest, NotFoundEventOrder) {
  ASSERT_EQ(container_->Navigate(ServerUrl(L"/status/404")), S_OK);
  const std::wstring page = L"res://ieframe.dll/http_404.htm#" + ServerUrl(L"/status/404");
  ASSERT_TRUE(container_->WaitForDocument(page));
  const std::vector<std::string> expected = {
      "BeforeNavigate2 top /status/404",
      "DownloadBegin",
      "NavigateError top /status/404 404",
      "TitleChange res://ieframe.dll/http_404.htm#/status/404",
      "CommandStateChange 2 0",
      "CommandStateChange 1 0",
      "NavigateComplete2 top res://ieframe.dll/http_404.htm#/status/404",
      "TitleChange HTTP 404 Not Found",
      "DownloadComplete",
      "DocumentComplete top res://ieframe.dll/http_404.htm#/status/404",
  };
  EXPECT_EQ(Events(), expected);
  const ComPtr<IHTMLDocument2> document = container_->Document();
  ASSERT_TRUE(document);
  ScopedBstr url;
  ASSERT_EQ(document->get_URL(url.Put()), S_OK);
  // The document the host reads is the error page, not the server's 404 response.
  EXPECT_TRUE(url.View().starts_with(L"res://ieframe.dll/"));
}

TEST_F(NavigationEventsTest, CancelledEventsStopTheNavigation) {
  // Cancel in BeforeNavigate2: nothing more happens and nothing is fetched.
  container_->events().on_event = [](const RecordedEvent& e, DISPPARAMS& params) {
    // on_event runs while the event is dispatched, so writing rgvarg[0], BeforeNavigate2's Cancel,
    // reaches the control before it goes on.
    if (e.id == 250) SetCancel(params, 0);
  };
  // Counted before navigating, so an unchanged count afterwards shows nothing was requested.
  const size_t requests_before = ServerRequests().size();
  ASSERT_EQ(container_->Navigate(ServerUrl(L"/standin/page2.html")), S_OK);
  // No event marks a cancelled navigation's end, so the test pumps messages for a fixed time and
  // then checks that nothing more arrived.
  PumpFor(500);
  EXPECT_EQ(Events(), std::vector<std::string>{"BeforeNavigate2 top /standin/page2.html"});
  EXPECT_EQ(ServerRequests().size(), requests_before);

  // Cancel in NavigateError: the download ends and no page (nor error page) is shown.
  container_->events().Clear();
  // Replaces the first handler; rgvarg[0] is NavigateError's Cancel as well.
  container_->events().on_event = [](const RecordedEvent& e, DISPPARAMS& params) {
    if (e.id == 271) SetCancel(params, 0);
  };
  ASSERT_EQ(container_->Navigate(ServerUrl(L"/status/404")), S_OK);
  // Waits for DownloadComplete (DISPID 104), then pumps a little longer so that an error page that
  // did load would show up in the list.
  ASSERT_TRUE(container_->WaitForEvent([](const RecordedEvent& e) { return e.id == 104; }));
  PumpFor(200);
  const std::vector<std::string> expected = {"BeforeNavigate2 top /status/404", "DownloadBegin",
                                             "NavigateError top /status/404 404",
                                             "DownloadComplete"};
  EXPECT_EQ(Events(), expected);
}

}  // namespace
}  // namespace standin::test

namespace standin::test {
namespace {

TEST_F(NavigationEventsTest, AddressForms) {
  // A redirect: one BeforeNavigate2 for the address asked for, the rest for where it ended.
  const std::wstring redirect = ServerUrl(L"/redirect/302?to=/standin/page2.html");
  ASSERT_EQ(container_->Navigate(redirect), S_OK);
  ASSERT_TRUE(container_->WaitForDocument(ServerUrl(L"/standin/page2.html")));
  // Only BeforeNavigate2 and NavigateComplete2 are described: the first carries the requested
  // redirect address, the second the address it ended at.
  const std::vector<std::string> redirected =
      Described(container_->events().events(), {250, 252}, top_unknown_.Get());
  const std::vector<std::string> expected = {
      "BeforeNavigate2 top /redirect/302?to=/standin/page2.html",
      "NavigateComplete2 top /standin/page2.html"};
  EXPECT_EQ(redirected, expected);

  // An item-ID list (VT_ARRAY|VT_UI1) of a local file.
  wchar_t folder[MAX_PATH];
  ::GetTempPathW(MAX_PATH, folder);
  // A page file in the temp folder, written and then handed over as a shell item.
  const std::wstring path = std::wstring(folder) + L"standin_local.html";
  {
    // Scoped so the handle closes before the control reads the file; with share mode 0 no other
    // open would succeed while it is held.
    const base::win::ScopedFileHandle file(::CreateFileW(
        path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(file);
    // sizeof page - 1 leaves out the terminating NUL.
    const char page[] = "<title>Local file</title><p>local</p>";
    DWORD written = 0;
    ::WriteFile(file.Get(), page, sizeof page - 1, &written, nullptr);
  }
  PIDLIST_ABSOLUTE raw_item = nullptr;
  // SHParseDisplayName turns the path into an absolute item-ID list allocated with the COM task
  // allocator, which ScopedCoTaskMemory frees.
  ASSERT_EQ(::SHParseDisplayName(path.c_str(), nullptr, &raw_item, 0, nullptr), S_OK);
  base::win::ScopedCoTaskMemory<PIDLIST_ABSOLUTE> item(raw_item);
  // ILGetSize counts every item and the terminating empty entry, so the array holds the whole
  // list.
  const UINT size = ::ILGetSize(item.Get());
  base::win::ScopedSafeArray array(::SafeArrayCreateVector(VT_UI1, 0, size));
  ASSERT_TRUE(array);
  void* bytes = nullptr;
  ASSERT_EQ(::SafeArrayAccessData(array.Get(), &bytes), S_OK);
  std::memcpy(bytes, item.Get(), size);
  ::SafeArrayUnaccessData(array.Get());
  // Once the bytes are copied the item-ID list itself is no longer needed.
  item.Reset();
  base::win::ScopedVariant address;
  V_VT(address.Get()) = VT_ARRAY | VT_UI1;
  // Release hands the array to the variant, which then owns and frees it.
  V_ARRAY(address.Get()) = array.Release();
  VARIANT empty;
  ::VariantInit(&empty);
  // Cleared so only this navigation's events remain.
  container_->events().Clear();
  // The VT_EMPTY variant stands for no flags, target, post data or headers.
  ASSERT_EQ(container_->browser()->Navigate2(address.Get(), &empty, &empty, &empty, &empty), S_OK);
  ASSERT_TRUE(container_->WaitForDocument(L"file:"));
  ScopedBstr title;
  ASSERT_EQ(container_->Document()->get_title(title.Put()), S_OK);
  EXPECT_EQ(title.View(), L"Local file");
  ::DeleteFileW(path.c_str());
}

// Posted mouse moves over a link and then plain text: StatusTextChange (DISPID 102) must report
// the link's URL once and then an empty string.
TEST_F(NavigationEventsTest, LinkUnderTheMouseIsTheStatusText) {
  ASSERT_EQ(container_->Navigate(ServerUrl(L"/standin/links.html")), S_OK);
  ASSERT_TRUE(container_->WaitForDocument(ServerUrl(L"/standin/links.html")));
  const POINT link = ElementCenter(container_->Document().Get(), L"self");
  const POINT text = ElementCenter(container_->Document().Get(), L"plain");
  container_->events().Clear();
  // Moving twice onto the same link checks that staying on it reports no second StatusTextChange.
  for (const POINT& at : {link, link, text}) {
    ::PostMessageW(container_->ServerWindow(), WM_MOUSEMOVE, 0, MAKELPARAM(at.x, at.y));
  }
  // PostMessageW only queues the moves; pumping lets the server window handle them.
  PumpFor(200);
  std::vector<std::wstring> texts;
  for (const RecordedEvent& e : container_->events().events()) {
    if (e.id == 102) texts.push_back(e.text);
  }
  // Entering the link reports it once; leaving it reports an empty text.
  EXPECT_EQ(texts, (std::vector<std::wstring>{ServerUrl(L"/standin/page2.html"), L""}));
}

// A finished page first, so that after Stop the location can be seen to stay on it.
TEST_F(NavigationEventsTest, StopEndsANavigationUnderWay) {
  ASSERT_EQ(container_->Navigate(ServerUrl(L"/standin/page2.html")), S_OK);
  ASSERT_TRUE(container_->WaitForDocument(ServerUrl(L"/standin/page2.html")));
  container_->events().Clear();
  ASSERT_EQ(container_->Navigate(ServerUrl(L"/slow/1500")), S_OK);
  // DownloadBegin (DISPID 106) shows the slow request is under way before Stop is called.
  ASSERT_TRUE(container_->WaitForEvent([](const RecordedEvent& e) { return e.id == 106; }));
  VARIANT_BOOL busy = VARIANT_FALSE;
  ASSERT_EQ(container_->browser()->get_Busy(&busy), S_OK);
  EXPECT_EQ(busy, VARIANT_TRUE);
  ASSERT_EQ(container_->browser()->Stop(), S_OK);
  PumpFor(2000);  // the slow answer arrives meanwhile and is dropped
  // Stop ends the navigation with DownloadComplete alone, with no NavigateComplete2, NavigateError
  // or DocumentComplete.
  const std::vector<std::string> expected = {"BeforeNavigate2 top /slow/1500", "DownloadBegin",
                                             "DownloadComplete"};
  EXPECT_EQ(Events(), expected);
  ScopedBstr location;
  ASSERT_EQ(container_->browser()->get_LocationURL(location.Put()), S_OK);
  EXPECT_EQ(location.View(), ServerUrl(L"/standin/page2.html"));
  ASSERT_EQ(container_->browser()->get_Busy(&busy), S_OK);
  EXPECT_EQ(busy, VARIANT_FALSE);
}

// A page asked over the test channel to close itself fires WindowClosing (DISPID 263); cancelling
// keeps the window, allowing it removes the embedding window, and IOleObject::Close then fires
// OnQuit.
TEST_F(NavigationEventsTest, PageClosingItselfAndTheControlClosing) {
  ASSERT_EQ(container_->Navigate(ServerUrl(L"/standin/page2.html")), S_OK);
  ASSERT_TRUE(container_->WaitForDocument(ServerUrl(L"/standin/page2.html")));
  auto channel = StandinChannel::Connect(::GetCurrentProcessId(), 5000);
  ASSERT_TRUE(channel);
  const std::string id = std::to_string(ChannelControlId(*channel, container_->EmbeddingWindow()));
  // Taken before closing so IsWindow can check it once the window is gone.
  const HWND embedding = container_->EmbeddingWindow();
  // Cancelled: the window stays.
  container_->events().on_event = [](const RecordedEvent& e, DISPPARAMS& params) {
    // WindowClosing is (IsChildWindow, Cancel), so Cancel is rgvarg[0].
    if (e.id == 263) SetCancel(params, 0);
  };
  ASSERT_TRUE(channel->Call({"close", id})->ok);
  ASSERT_TRUE(container_->WaitForEvent([](const RecordedEvent& e) { return e.id == 263; }));
  EXPECT_TRUE(::IsWindow(embedding));
  // Allowed: "Shell Embedding" goes.
  container_->events().Clear();
  // No handler, so the close goes ahead.
  container_->events().on_event = nullptr;
  ASSERT_TRUE(channel->Call({"close", id})->ok);
  ASSERT_TRUE(container_->WaitForEvent([](const RecordedEvent& e) { return e.id == 263; }));
  // The window goes only after the event returns, hence the short pump before checking.
  PumpFor(50);
  EXPECT_FALSE(::IsWindow(embedding));
  // Closing the control fires OnQuit.
  container_->events().Clear();
  ASSERT_EQ(container_->object()->Close(OLECLOSE_NOSAVE), S_OK);
  EXPECT_EQ(Described(container_->events().events(), {253}, top_unknown_.Get()),
            std::vector<std::string>{"OnQuit"});
}

}  // namespace
}  // namespace standin::test
