// What the control asks of its container and what the container can ask of the control: the
// context menu, script messages and errors, the in-place rectangle, accelerators, zoom,
// encodings, drag and drop, saving and drawing the page.
#include <mshtmcid.h>
#include <mshtmdid.h>
#include <mshtml.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "base/win/com_ptr.h"
#include "base/win/scoped_bstr.h"
#include "base/win/scoped_gdi_object.h"
#include "base/win/scoped_get_dc.h"
#include "base/win/scoped_menu.h"
#include "base/win/scoped_select_object.h"
#include "base/win/scoped_variant.h"
#include "channel/standin_channel.h"
#include "dom_helpers.h"
#include "guids.h"
#include "test_container.h"
#include "test_util.h"

namespace standin::test {

using base::win::ComPtr;
using base::win::ScopedBstr;
using base::win::ScopedVariant;
using base::win::VariantLong;
using base::win::VariantText;
namespace {

// Counts WM_COMMAND messages with this exact wparam reaching the server window; the accelerator
// test resets it and never resets it between its cases.
int commands_seen = 0;
// Holds the server window's original procedure so the subclass can forward to it and the test can
// put it back.
WNDPROC previous_server_proc = nullptr;

// Counts, then passes every message on, so the server window keeps behaving normally while
// watched.
LRESULT CALLBACK WatchCommands(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_COMMAND && wparam == 67818) ++commands_seen;
  return ::CallWindowProcW(previous_server_proc, window, message, wparam, lparam);
}

// Unlike the channel fixture, SetUp loads no page; each test calls Load with the page it needs.
class ContainerCallsTest : public testing::Test {
 protected:
  void SetUp() override {
    container_ = TestContainer::Create();
    ASSERT_TRUE(container_);
    channel_ = StandinChannel::Connect(::GetCurrentProcessId(), 5000);
    ASSERT_TRUE(channel_);
    id_ = ChannelControlId(*channel_, container_->EmbeddingWindow());
    ASSERT_NE(id_, 0);
  }
  void TearDown() override {
    if (container_) container_->Destroy();
  }
  void Load(const wchar_t* path) {
    ASSERT_EQ(container_->Navigate(ServerUrl(path)), S_OK);
    ASSERT_TRUE(container_->WaitForDocument(ServerUrl(path)));
  }
  std::string Id() const { return std::to_string(id_); }
  // Waits up to 5000 for a log entry from this control with the given name, at or after sequence
  // from; callers take LastSeq() + 1 before acting, so only entries caused by that action count.
  bool WaitForNote(uint64_t from, const std::string& name) {
    return channel_
        ->WaitFor(
            from, [&](const LogEntry& e) { return e.control == id_ && e.name == name; }, 5000)
        .has_value();
  }

  ComPtr<TestContainer> container_;
  std::optional<StandinChannel> channel_;
  int id_ = 0;
};

TEST_F(ContainerCallsTest, ContextMenuKindsAndCommandTarget) {
  Load(L"/standin/links.html");
  struct Case {
    const wchar_t* element;
    DWORD kind;
    const wchar_t* tag;
  };
  const Case cases[] = {
      {L"blank", CONTEXT_MENU_ANCHOR, L"A"},
      {L"pic", CONTEXT_MENU_IMAGE, L"IMG"},
      {L"plain", CONTEXT_MENU_DEFAULT, L"P"},
      {L"field", CONTEXT_MENU_CONTROL, L"INPUT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "element " << std::string(c.element, c.element + wcslen(c.element)));
    bool called = false;
    // Starts at 99, which none of the cases expects, so a hook that never ran or never set it
    // fails the kind check.
    DWORD kind = 99;
    std::wstring tag;
    HWND owner = nullptr;
    int encoding_items = 0;
    // The hook records what the control passed: the menu kind, the element's tag, the command
    // target's window and the size of the encoding menu it hands out.
    container_->on_context_menu = [&](DWORD k, POINT, IUnknown* target, IDispatch* element) {
      called = true;
      kind = k;
      const ComPtr<IHTMLElement> e = ComPtr<IDispatch>(element).As<IHTMLElement>();
      tag = TagName(e.Get());
      // The command target is also the menu's owner window and gives the encoding menu.
      const ComPtr<IOleWindow> window = ComPtr<IUnknown>(target).As<IOleWindow>();
      if (window) window->GetWindow(&owner);
      const ComPtr<IOleCommandTarget> commands = ComPtr<IUnknown>(target).As<IOleCommandTarget>();
      if (commands) {
        ScopedVariant menu;
        // On success the out variant carries a menu handle in its byref slot, and the ScopedMenu
        // takes ownership of it.
        if (SUCCEEDED(commands->Exec(&kCgidShellDocView, 27, 0, nullptr, menu.Get()))) {
          // The menu is the caller's.
          const base::win::ScopedMenu handle(static_cast<HMENU>(V_BYREF(menu.Get())));
          encoding_items = ::GetMenuItemCount(handle.Get());
        }
      }
      return S_OK;
    };
    PostClick(container_->ServerWindow(), ElementCenter(container_->Document().Get(), c.element),
              true);
    // Lets the posted click be processed so the hook has run before the checks.
    PumpFor(300);
    ASSERT_TRUE(called);
    EXPECT_EQ(kind, c.kind);
    EXPECT_EQ(tag, c.tag);
    EXPECT_EQ(owner, container_->ServerWindow());
    // More than 20 items shows a real encoding list was built.
    EXPECT_GT(encoding_items, 20);
  }
}

TEST_F(ContainerCallsTest, MenuCommandsRunOnTheControl) {
  Load(L"/standin/links.html");
  // The container shows no menu: it runs Open in New Window on the link at once.
  container_->on_context_menu = [](DWORD, POINT, IUnknown* target, IDispatch*) {
    const ComPtr<IOleCommandTarget> commands = ComPtr<IUnknown>(target).As<IOleCommandTarget>();
    // The hook's return value is the Exec result, so a successful command tells the control the
    // menu was handled.
    return commands->Exec(&kCgidMshtml, IDM_FOLLOWLINKN, 0, nullptr, nullptr);
  };
  container_->events().Clear();
  PostClick(container_->ServerWindow(), ElementCenter(container_->Document().Get(), L"blank"),
            true);
  ASSERT_TRUE(container_->WaitForEvent([](const RecordedEvent& e) { return e.id == 273; }));
  const auto& events = container_->events().events();
  // Dereferencing is sound here because the wait above proved such an event is in the list.
  const RecordedEvent& event = *std::find_if(events.begin(), events.end(),
                                             [](const RecordedEvent& e) { return e.id == 273; });
  EXPECT_EQ(event.url, ServerUrl(L"/standin/target.html"));
  EXPECT_EQ(event.number, 0x86);  // user-initiated, first, user-requested

  // A container that leaves the menu to the control: the control shows its own.
  const uint64_t from = channel_->LastSeq() + 1;
  // E_NOTIMPL leaves the menu to the control; the contextmenu request at (20, 20) triggers one
  // without a real click.
  container_->on_context_menu = [](DWORD, POINT, IUnknown*, IDispatch*) { return E_NOTIMPL; };
  ASSERT_TRUE(channel_->Call({"contextmenu", Id(), "20", "20"})->ok);
  EXPECT_TRUE(WaitForNote(from, "OwnContextMenu"));
}

TEST_F(ContainerCallsTest, ScriptMessagesAndErrorsReachTheContainer) {
  Load(L"/standin/page2.html");
  struct Case {
    const char* name;
    std::vector<std::string> request;
    HRESULT answer;
    const char* note;
  };
  // The note named in each case shows which side dealt with the message: the container's command,
  // the control's own message box, or the container's error handling.
  const Case cases[] = {
      {"alert shown by the container",
       {"alert", "", "Hello from the page"},
       S_OK,
       "ExecDocHostCommand"},
      {"alert left to the control",
       {"alert", "", "Hello again"},
       OLECMDERR_E_NOTSUPPORTED,
       "MessageBoxShown"},
      {"script error handled by the container",
       {"scripterror", "", "Object expected", "12"},
       S_OK,
       "ScriptErrorHandled"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // message_result is what the container answers for the next message or error.
    container_->message_result = c.answer;
    const uint64_t from = channel_->LastSeq() + 1;
    std::vector<std::string> request = c.request;
    // The templates leave slot 1 empty because the control id is known only at run time.
    request[1] = Id();
    ASSERT_TRUE(channel_->Call(request)->ok);
    ASSERT_TRUE(WaitForNote(from, c.note));
    PumpFor(50);
  }
  // Although the second alert was left to the control, the container still recorded its text
  // before declining.
  EXPECT_EQ(container_->last_message_text, L"Hello again");
  EXPECT_EQ(container_->last_error_message, L"Object expected");
  // Entries are searched from sequence 1, and the latest matching note must carry continue=1.
  const std::vector<LogEntry> handled = LogEntries(*channel_, 1, id_, "note", "ScriptErrorHandled");
  ASSERT_FALSE(handled.empty());
  EXPECT_EQ(handled.back().Field("continue"), "1");
}

TEST_F(ContainerCallsTest, SetObjectRectsMovesTheEmbeddingWindow) {
  Load(L"/standin/page2.html");
  const ComPtr<IOleInPlaceObject> in_place =
      ComPtr<IOleObject>(container_->object()).As<IOleInPlaceObject>();
  ASSERT_TRUE(in_place);
  // Width 410 - 10 = 400 and height 320 - 20 = 300, which is the client size expected of the
  // server window below.
  const RECT position{10, 20, 410, 320};
  ASSERT_EQ(in_place->SetObjectRects(&position, &position), S_OK);
  RECT placed{};
  ::GetWindowRect(container_->EmbeddingWindow(), &placed);
  ::MapWindowPoints(nullptr, container_->window(), reinterpret_cast<POINT*>(&placed), 2);
  EXPECT_EQ(placed.left, 10);
  EXPECT_EQ(placed.top, 20);
  EXPECT_EQ(placed.right, 410);
  EXPECT_EQ(placed.bottom, 320);
  RECT client{};
  ::GetClientRect(container_->ServerWindow(), &client);
  EXPECT_EQ(client.right, 400);
  EXPECT_EQ(client.bottom, 300);
  HWND window = nullptr;
  ASSERT_EQ(in_place->GetWindow(&window), S_OK);
  EXPECT_EQ(window, container_->EmbeddingWindow());
}

TEST_F(ContainerCallsTest, TranslateAcceleratorHandlesItsKeys) {
  Load(L"/standin/page2.html");
  const ComPtr<IOleInPlaceActiveObject> active =
      ComPtr<IOleObject>(container_->object()).As<IOleInPlaceActiveObject>();
  ASSERT_TRUE(active);
  // Watch the server window for the command the control sends for some keys.
  commands_seen = 0;
  const HWND server = container_->ServerWindow();
  // SetWindowLongPtrW returns the old procedure, which WatchCommands forwards to and which the
  // test puts back at the end.
  previous_server_proc = reinterpret_cast<WNDPROC>(
      ::SetWindowLongPtrW(server, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WatchCommands)));
  ASSERT_TRUE(channel_->Call({"keys", Id(), "F5,!F7"})->ok);
  // An unknown key name in the list is rejected with ok false.
  EXPECT_FALSE(channel_->Call({"keys", Id(), "F99"})->ok);
  struct Case {
    UINT key;
    HRESULT expected;
    int commands;
  };
  // The counter is not reset between cases: Q is not handled and leaves it at 0, F7 sends one
  // command (1), and F5 returns S_OK yet sends none, keeping it at 1, because it refreshes
  // instead.
  const Case cases[] = {{'Q', S_FALSE, 0}, {VK_F7, S_OK, 1}, {VK_F5, S_OK, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    MSG message{server, WM_KEYDOWN, c.key, 0, 0, {}};
    EXPECT_EQ(active->TranslateAccelerator(&message), c.expected);
    EXPECT_EQ(commands_seen, c.commands);
  }
  // F5 refreshed the page: its download runs, without BeforeNavigate2 or DocumentComplete.
  container_->events().Clear();
  ASSERT_TRUE(container_->WaitForEvent([](const RecordedEvent& e) { return e.id == 104; }));
  // The extra pumping lets any late navigation events arrive before the check.
  PumpFor(200);
  const ComPtr<IUnknown> top = ComPtr<IWebBrowser2>(container_->browser()).As<IUnknown>();
  // Only events from the top-level browser, rendered as text, are checked.
  for (const std::string& event :
       Described(container_->events().events(), kNavigationEvents, top.Get())) {
    EXPECT_FALSE(event.starts_with("BeforeNavigate2") || event.starts_with("DocumentComplete"))
        << event;
  }
  ::SetWindowLongPtrW(server, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous_server_proc));
}

TEST_F(ContainerCallsTest, ZoomCommands) {
  Load(L"/standin/links.html");
  IWebBrowser2* browser = container_->browser();
  struct Case {
    OLECMDID command;
    long value;
  };
  // Each value is set and then read twice: from the out variant of the setting call, and from a
  // query with no input.
  const Case cases[] = {{OLECMDID_ZOOM, 4},
                        {OLECMDID_ZOOM, 0},
                        {OLECMDID_OPTICAL_ZOOM, 150},
                        {OLECMDID_OPTICAL_ZOOM, 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    ScopedVariant in;
    V_VT(in.Get()) = VT_I4;
    V_I4(in.Get()) = c.value;
    ScopedVariant out;
    ASSERT_EQ(browser->ExecWB(c.command, OLECMDEXECOPT_DONTPROMPTUSER, in.Get(), out.Get()), S_OK);
    EXPECT_EQ(VariantLong(out.Get()), c.value);
    ScopedVariant query;
    ASSERT_EQ(browser->ExecWB(c.command, OLECMDEXECOPT_DONTPROMPTUSER, nullptr, query.Get()), S_OK);
    EXPECT_EQ(VariantLong(query.Get()), c.value);
  }
  // The body's style zoom scales the page's boxes.
  const ComPtr<IHTMLDocument2> document = container_->Document();
  const RECT before = BoundingRect(ElementById(document.Get(), L"blank").Get());
  ComPtr<IHTMLElement> body;
  ASSERT_EQ(document->get_body(body.Put()), S_OK);
  ComPtr<IHTMLStyle> style;
  ASSERT_EQ(body->get_style(style.Put()), S_OK);
  const ComPtr<IHTMLStyle3> style3 = style.As<IHTMLStyle3>();
  ASSERT_TRUE(style3);
  ScopedVariant zoom;
  V_VT(zoom.Get()) = VT_BSTR;
  V_BSTR(zoom.Get()) = ::SysAllocString(L"200%");
  ASSERT_EQ(style3->put_zoom(*zoom), S_OK);
  const RECT after = BoundingRect(ElementById(document.Get(), L"blank").Get());
  // At 200% both the width and the distance from the top double; for example, a top of 15 becomes
  // 30.
  EXPECT_EQ(after.right - after.left, 2 * (before.right - before.left));
  EXPECT_EQ(after.top, 2 * before.top);
  ScopedVariant read;
  ASSERT_EQ(style3->get_zoom(read.Get()), S_OK);
  EXPECT_EQ(VariantText(read.Get()).value_or(L""), L"200%");
}

TEST_F(ContainerCallsTest, EncodingCommandsChangeTheCharset) {
  Load(L"/standin/cyrillic.html");
  // Both lambdas fetch the document on each call, so reads after a reload see the reloaded page.
  const auto charset = [&] {
    ScopedBstr value;
    container_->Document()->get_charset(value.Put());
    return std::wstring(value.View());
  };
  const auto title = [&] {
    ScopedBstr value;
    container_->Document()->get_title(value.Put());
    return std::wstring(value.View());
  };
  EXPECT_EQ(charset(), L"windows-1251");
  EXPECT_EQ(title(), L"\u041a\u0438\u0440\u0438\u043b\u043b\u0438\u0446\u0430");
  const ComPtr<IOleCommandTarget> commands =
      ComPtr<IWebBrowser2>(container_->browser()).As<IOleCommandTarget>();
  ASSERT_TRUE(commands);
  // The encoding menu has the page's charset checked.
  ScopedVariant menu;
  // Item 3627, the windows-1251 command used below, must be checked in the returned menu; the
  // handle is freed when the block ends.
  ASSERT_EQ(commands->Exec(&kCgidShellDocView, 27, 0, nullptr, menu.Get()), S_OK);
  {
    const base::win::ScopedMenu handle(static_cast<HMENU>(V_BYREF(menu.Get())));
    EXPECT_EQ(::GetMenuState(handle.Get(), 3627, MF_BYCOMMAND) & MF_CHECKED,
              static_cast<UINT>(MF_CHECKED));
  }
  container_->events().Clear();
  ASSERT_EQ(commands->Exec(&kCgidMshtml, 3645, 0, nullptr, nullptr), S_OK);  // windows-1252
  // The charset change reloads the page, so the test waits before reading it again.
  ASSERT_TRUE(container_->WaitForEvent([](const RecordedEvent& e) { return e.id == 104; }));
  EXPECT_EQ(charset(), L"windows-1252");
  // The same bytes decoded as windows-1252 no longer give the Cyrillic title.
  EXPECT_NE(title(), L"\u041a\u0438\u0440\u0438\u043b\u043b\u0438\u0446\u0430");
  container_->events().Clear();
  ASSERT_EQ(commands->Exec(&kCgidMshtml, 3627, 0, nullptr, nullptr), S_OK);  // windows-1251
  ASSERT_TRUE(container_->WaitForEvent([](const RecordedEvent& e) { return e.id == 104; }));
  EXPECT_EQ(charset(), L"windows-1251");
  EXPECT_EQ(title(), L"\u041a\u0438\u0440\u0438\u043b\u043b\u0438\u0446\u0430");
}

TEST_F(ContainerCallsTest, DropsGoThroughTheContainersTarget) {
  Load(L"/standin/links.html");
  const POINT text = ElementCenter(container_->Document().Get(), L"plain");
  const POINT field = ElementCenter(container_->Document().Get(), L"field");
  struct Case {
    const char* name;
    POINT at;
    const char* drop;  // who took the drop
  };
  const Case cases[] = {
      {"text on the page: the container's", text, "Drop host"},
      {"text on an input field: the control's", field, "Drop control"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    container_->drop_calls.clear();
    const uint64_t from = channel_->LastSeq() + 1;
    ASSERT_TRUE(channel_
                    ->Call({"drop", Id(), std::to_string(c.at.x), std::to_string(c.at.y), "text",
                            "dropped words"})
                    ->ok);
    ASSERT_TRUE(WaitForNote(from, "ChannelDrop"));
    // The container records three drop calls per drop, and only the third one's prefix tells who
    // took it.
    ASSERT_EQ(container_->drop_calls.size(), 3u);
    EXPECT_TRUE(container_->drop_calls[2].starts_with(c.drop)) << container_->drop_calls[2];
  }
  // The text in the field comes from the second case, whose drop the control took.
  EXPECT_EQ(Attribute(ElementById(container_->Document().Get(), L"field").Get(), L"value"),
            L"dropped words");
}

TEST_F(ContainerCallsTest, DocumentCommandsSaveAndDraw) {
  Load(L"/standin/index.html");
  const ComPtr<IHTMLDocument2> document = container_->Document();
  ASSERT_TRUE(document);
  // View source through the document's own command group.
  const uint64_t from = channel_->LastSeq() + 1;
  const ComPtr<IOleCommandTarget> commands = document.As<IOleCommandTarget>();
  ASSERT_TRUE(commands);
  EXPECT_EQ(commands->Exec(&kCgidWebBrowserPrivate, 2, 0, nullptr, nullptr), S_OK);
  EXPECT_TRUE(WaitForNote(from, "ViewSourceShown"));
  // Saving writes the page as it came.
  wchar_t folder[MAX_PATH];
  ::GetTempPathW(MAX_PATH, folder);
  // FALSE keeps the document from taking this file as its current one.
  const std::wstring path = std::wstring(folder) + L"standin_saved.htm";
  const ComPtr<IPersistFile> file = document.As<IPersistFile>();
  ASSERT_TRUE(file);
  ASSERT_EQ(file->Save(path.c_str(), FALSE), S_OK);
  std::ifstream saved(std::filesystem::path(path), std::ios::binary);
  const std::string content((std::istreambuf_iterator<char>(saved)),
                            std::istreambuf_iterator<char>());
  EXPECT_NE(content.find("<title>Stand-in index</title>"), std::string::npos);
  // Closing the stream first releases the file so it can be deleted.
  saved.close();
  ::DeleteFileW(path.c_str());
  // OleDraw of the document paints the page (not only white).
  const base::win::ScopedGetDc screen(nullptr);
  const base::win::ScopedDc memory_dc(::CreateCompatibleDC(screen.Get()));
  const base::win::ScopedBitmap bitmap(::CreateCompatibleBitmap(screen.Get(), 400, 200));
  const HDC memory = memory_dc.Get();
  // Scoped objects are destroyed in reverse order, so the bitmap is deselected before it and the
  // memory DC are deleted.
  const base::win::ScopedSelectObject selection(memory, bitmap.Get());
  RECT bounds{0, 0, 400, 200};
  ASSERT_EQ(::OleDraw(document.Get(), DVASPECT_CONTENT, memory, &bounds), S_OK);
  // Every second pixel in each direction gives 200 * 100 = 20,000 samples; a pixel counts as dark
  // when both red and green are below 128.
  int dark = 0;
  for (int y = 0; y < 200; y += 2) {
    for (int x = 0; x < 400; x += 2) {
      const COLORREF pixel = ::GetPixel(memory, x, y);
      if (GetRValue(pixel) < 128 && GetGValue(pixel) < 128) ++dark;
    }
  }
  EXPECT_GT(dark, 20);
}

TEST_F(ContainerCallsTest, DownloadControlDecidesOnImages) {
  struct Case {
    long download_control;
    bool image_fetched;
  };
  const Case cases[] = {{0x70, true}, {0x60, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.download_control);
    container_->download_control = c.download_control;
    // Only requests made after this index belong to the current load.
    const size_t before = ServerRequests().size();
    Load(L"/standin/index.html");
    const std::vector<std::string> requests = ServerRequests();
    // The ID converts to a signed offset for iterator arithmetic.
    const bool fetched = std::find(requests.begin() + static_cast<long>(before), requests.end(),
                                   "GET /standin/logo.png") != requests.end();
    EXPECT_EQ(fetched, c.image_fetched);
    // Both counters show that the control queried the container while loading.
    EXPECT_GT(container_->ambient_calls, 0);
    EXPECT_GT(container_->host_info_calls, 0);
  }
  // A container that changes its ambient properties says so; the control reads them again.
  const int before = container_->ambient_calls;
  const ComPtr<IOleControl> control = ComPtr<IOleObject>(container_->object()).As<IOleControl>();
  ASSERT_TRUE(control);
  // Exactly one more ambient read is expected after the control is notified of this change.
  ASSERT_EQ(control->OnAmbientPropertyChange(DISPID_AMBIENT_DLCONTROL), S_OK);
  EXPECT_EQ(container_->ambient_calls, before + 1);
}

TEST_F(ContainerCallsTest, SaveAsWritesThePageOrShowsTheDialog) {
  Load(L"/standin/page2.html");
  wchar_t folder[MAX_PATH];
  ::GetTempPathW(MAX_PATH, folder);
  const std::wstring path = std::wstring(folder) + L"standin_save_as.htm";
  ScopedVariant in;
  V_VT(in.Get()) = VT_BSTR;
  V_BSTR(in.Get()) = ::SysAllocString(path.c_str());
  // With DONTPROMPTUSER and a path as input, the page is written straight to that file.
  ASSERT_EQ(container_->browser()->ExecWB(OLECMDID_SAVEAS, OLECMDEXECOPT_DONTPROMPTUSER, in.Get(),
                                          nullptr),
            S_OK);
  EXPECT_NE(::GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
  ::DeleteFileW(path.c_str());
  const uint64_t from = channel_->LastSeq() + 1;
  // With DODEFAULT and no path, the control shows its dialog instead, which the SaveAsDialogShown
  // note confirms.
  ASSERT_EQ(
      container_->browser()->ExecWB(OLECMDID_SAVEAS, OLECMDEXECOPT_DODEFAULT, nullptr, nullptr),
      S_OK);
  EXPECT_TRUE(WaitForNote(from, "SaveAsDialogShown"));
}

}  // namespace
}  // namespace standin::test
