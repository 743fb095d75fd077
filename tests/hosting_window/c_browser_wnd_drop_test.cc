// What the hosting window opens for a drop its control refused: dropped files and shortcut files
// (as their targets' addresses, never run), links, addresses and the browser's own tab and menu
// drags in new tabs, words as a search; data another program handed over read within its block.
#include <gtest/gtest.h>
#include <shlwapi.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/win/com_ptr.h"
#include "embedding/win/c_drop_target.h"
#include "embedding/win/c_web_browser.h"
#include "hosting_window/c_browser_wnd.h"
#include "hosting_window/view_drop_target.h"
#include "tests/support/drop_fixtures.h"
#include "tests/support/scoped_temp_dir.h"

namespace {

using test_support::FakeDataObject;

// A hosting window without a control that records what a drop opens.
class DropTestWindow : public CBrowserWnd {
 public:
  std::int32_t GetRoutingId() const noexcept override { return 3; }
  // A drop counts as opening a new tab only when it asks for a new window and forces it; any other
  // call is recorded as "here", so the tab rows also prove both flags were set.
  bool Navigate(const std::wstring& url, bool in_new_window, bool /*delete_cache_entry*/,
                bool force) override {
    opened.push_back((in_new_window && force ? L"tab " : L"here ") + url);
    return true;
  }
  void OnSearchText(const std::wstring& text) override { opened.push_back(L"search " + text); }
  // Each recorded line is compared whole, and in order, with a row's expected list, so an extra or
  // reordered open fails the row.
  std::vector<std::wstring> opened;
};

// Builds the expected file address from a path; the size is in characters and is updated by the
// call, and a failed conversion gives an empty string, which no row expects.
std::wstring FileUrl(const std::wstring& path) {
  wchar_t url[2084] = {};
  DWORD size = 2084;
  return SUCCEEDED(::UrlCreateFromPathW(path.c_str(), url, &size, 0)) ? url : L"";
}

// Each wide character is cut to its low byte; it is used only to put the marker path into the
// batch file's text.
std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// Copies exactly size bytes and adds no terminator: L"word" at four wide characters has no zero,
// while "ansi" at 5 bytes keeps its zero.
std::vector<unsigned char> Bytes(const void* data, std::size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  return std::vector<unsigned char>(bytes, bytes + size);
}

class CBrowserWndDropTest : public testing::Test {
 protected:
  // OLE must be up for data objects and shortcut files. Every file of a test is made in the
  // temporary directory, so a missing directory stops the test here.
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(::OleInitialize(nullptr)));
    ASSERT_FALSE(dir_.path().empty());
  }
  void TearDown() override { ::OleUninitialize(); }
  // A failed write is only an EXPECT, so the path is still returned and the rows that use it fail
  // on their own.
  std::wstring File(const std::wstring& name, const std::string& text) {
    const std::wstring path = dir_.Child(name);
    EXPECT_TRUE(test_support::WriteTextFile(path, text));
    return path;
  }
  // The arguments are stored in the shortcut; the start-page row puts an address there.
  std::wstring Shortcut(const std::wstring& name, const std::wstring& target,
                        const std::wstring& arguments = L"") {
    const std::wstring path = dir_.Child(name);
    EXPECT_TRUE(test_support::WriteShortcut(path, target, arguments));
    return path;
  }
  test_support::ScopedTempDir dir_;
};

TEST_F(CBrowserWndDropTest, EachKindOfDropOpensWhatItNames) {
  const std::wstring document = File(L"a report.txt", "text");
  const std::wstring dotted = File(L"notes..txt", "text");
  const std::wstring browser = File(L"iexplore.exe", "MZ");
  // Run, this would leave a marker file beside it.
  const std::wstring marker = dir_.Child(L"ran.txt");
  // Running this batch file would create the marker; the check at the end of the test proves that
  // no dropped file or shortcut was run.
  const std::wstring program = File(L"tool.bat", "echo ran > \"" + Narrow(marker) + "\"\r\n");
  const std::wstring internet =
      File(L"site.url", "[InternetShortcut]\r\nURL=http://stored.test/\r\n");
  const std::wstring script =
      File(L"script.url", "[InternetShortcut]\r\nURL=javascript:alert(1)\r\n");
  const std::wstring to_document = Shortcut(L"document.lnk", document);
  const std::wstring to_program = Shortcut(L"tool.lnk", program);
  const std::wstring to_start_page = Shortcut(L"start.lnk", browser, L"http://start.test/");
  // Only a path: this shortcut file is never written.
  const std::wstring to_nowhere = dir_.Child(L"nowhere.lnk");
  const CLIPFORMAT url_format = test_support::UrlFormat();

  // The header sits at the start, and names are said to begin right after it, as wide characters.
  // The 8 bytes of 'x' that follow give four characters and no zero to end them.
  std::vector<unsigned char> broken_list(sizeof(DROPFILES) + 8, 'x');
  DROPFILES header{};
  header.pFiles = sizeof(DROPFILES);
  header.fWide = TRUE;
  std::memcpy(broken_list.data(), &header, sizeof(header));  // names without their zeros
  // Copied before pFiles is changed, so both blocks share the same bytes. pFiles then points at
  // 4096, past the block's sizeof(DROPFILES)+8 bytes.
  std::vector<unsigned char> outside_list = broken_list;
  header.pFiles = 4096;  // names beyond the block
  std::memcpy(outside_list.data(), &header, sizeof(header));

  // Only one source of a context is used, chosen by the loop: files when there are any, else raw
  // bytes, else text.
  struct Context {
    std::vector<std::wstring> files;
    std::wstring text;
    std::vector<unsigned char> bytes;
    CLIPFORMAT format;
  };
  struct Row {
    const char* name;
    Context context;
    std::vector<std::wstring> opened;
    HRESULT result;
  };
  // Text drops return kTakenAsText and every other drop returns S_OK, even one that opens nothing,
  // such as the script shortcut, the missing shortcut and the broken lists.
  const Row rows[] = {
      {"two files, one tab each",
       {{document, dotted}, L"", {}, CF_HDROP},
       {L"tab " + FileUrl(document), L"tab " + FileUrl(dotted)},
       S_OK},
      {"an Internet shortcut file opens its address",
       {{internet}, L"", {}, CF_HDROP},
       {L"tab http://stored.test/"},
       S_OK},
      {"an Internet shortcut to a script opens nothing", {{script}, L"", {}, CF_HDROP}, {}, S_OK},
      {"a shortcut to a document opens the document",
       {{to_document}, L"", {}, CF_HDROP},
       {L"tab " + FileUrl(document)},
       S_OK},
      {"a shortcut to a program opens its address",
       {{to_program}, L"", {}, CF_HDROP},
       {L"tab " + FileUrl(program)},
       S_OK},
      {"a shortcut to the browser program opens its start page",
       {{to_start_page}, L"", {}, CF_HDROP},
       {L"tab http://start.test/"},
       S_OK},
      {"a shortcut file that is not there", {{to_nowhere}, L"", {}, CF_HDROP}, {}, S_OK},
      {"a link",
       {{}, L"http://link.test/a?b=c", {}, url_format},
       {L"tab http://link.test/a?b=c"},
       S_OK},
      {"a tab of the browser dragged as a link",
       {{}, L"XTabDrag:http://tab.test/", {}, url_format},
       {L"tab http://tab.test/"},
       S_OK},
      {"words",
       {{}, L"two words", {}, CF_UNICODETEXT},
       {L"search two words"},
       CDropTarget::kTakenAsText},
      {"an address as text",
       {{}, L"http://text.test/", {}, CF_UNICODETEXT},
       {L"tab http://text.test/"},
       CDropTarget::kTakenAsText},
      {"a tab of the browser",
       {{}, L"XTabDrag:http://tab.test/", {}, CF_UNICODETEXT},
       {L"tab http://tab.test/"},
       CDropTarget::kTakenAsText},
      {"a menu item of the browser, from its tab strip",
       {{}, L"XTabDrag:XMenuDrag:http://menu.test/", {}, CF_UNICODETEXT},
       {L"tab http://menu.test/"},
       CDropTarget::kTakenAsText},
      {"a menu item of the browser",
       {{}, L"XMenuDrag:http://menu.test/", {}, CF_UNICODETEXT},
       {L"tab http://menu.test/"},
       CDropTarget::kTakenAsText},
      {"a shortcut file's path as text",
       {{}, internet, {}, CF_UNICODETEXT},
       {L"tab http://stored.test/"},
       CDropTarget::kTakenAsText},
      {"text without its zero is read within its block",
       {{}, L"", Bytes(L"word", 4 * sizeof(wchar_t)), CF_UNICODETEXT},
       {L"search word"},
       CDropTarget::kTakenAsText},
      {"a file list without its zeros", {{}, L"", broken_list, CF_HDROP}, {}, S_OK},
      {"a file list beyond its block", {{}, L"", outside_list, CF_HDROP}, {}, S_OK},
      {"nothing usable", {{}, L"", Bytes("ansi", 5), CF_TEXT}, {}, S_OK},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A fresh data object and a fresh window for each row, so nothing opened by an earlier row is
    // counted.
    FakeDataObject data;
    if (!row.context.files.empty()) {
      data.SetFiles(row.context.files);
    } else if (!row.context.bytes.empty()) {
      data.Set(row.context.format, row.context.bytes);
    } else {
      data.SetText(row.context.format, row.context.text);
    }
    DropTestWindow window;
    DWORD effect = CDropTarget::kOwnerEffect;
    // The drop is made with no keys held, at client point (1, 1).
    EXPECT_EQ(window.Drop(&data, 0, POINTL{1, 1}, &effect), row.result);
    EXPECT_EQ(window.opened, row.opened);
  }
  // Checked once after all rows: the marker file must not exist.
  EXPECT_EQ(::GetFileAttributesW(marker.c_str()), INVALID_FILE_ATTRIBUTES);
}

// One object offers files, a link and text together; only the file is opened.
TEST_F(CBrowserWndDropTest, FilesComeBeforeLinksAndLinksBeforeText) {
  const std::wstring document = File(L"first.txt", "text");
  FakeDataObject data;
  data.SetFiles({document});
  data.SetText(test_support::UrlFormat(), L"http://link.test/");
  data.SetText(CF_UNICODETEXT, L"some words");
  DropTestWindow window;
  DWORD effect = CDropTarget::kOwnerEffect;
  EXPECT_EQ(window.Drop(&data, 0, POINTL{1, 1}, &effect), S_OK);
  EXPECT_EQ(window.opened, std::vector<std::wstring>{L"tab " + FileUrl(document)});
  // A single hand-out from the data object shows that the link and text were never read once the
  // files were taken.
  EXPECT_EQ(data.handed_out(), 1);

  // Without files, the link wins over the text, and the result is S_OK rather than kTakenAsText.
  FakeDataObject link_and_text;
  link_and_text.SetText(test_support::UrlFormat(), L"http://link.test/");
  link_and_text.SetText(CF_UNICODETEXT, L"some words");
  DropTestWindow other;
  // The effect value is reused as the first drop left it.
  EXPECT_EQ(other.Drop(&link_and_text, 0, POINTL{1, 1}, &effect), S_OK);
  EXPECT_EQ(other.opened, std::vector<std::wstring>{L"tab http://link.test/"});
}

TEST_F(CBrowserWndDropTest, TheControlGetsAWrapperOnlyOnAThreadWithAHostingWindow) {
  CWebBrowser& site = CWebBrowser::Instance();
  site.Start();
  // With no hosting window on this thread, the view gets no wrapper.
  site.SetThreadWindow(nullptr);
  // Preset to a non-null value to prove that the failing call clears it.
  IDropTarget* none = reinterpret_cast<IDropTarget*>(1);
  EXPECT_EQ(GetViewDropTarget(nullptr, &none), E_NOTIMPL);
  EXPECT_EQ(none, nullptr);

  DropTestWindow window;
  site.SetThreadWindow(&window);
  IDropTarget* raw = nullptr;
  ASSERT_EQ(GetViewDropTarget(nullptr, &raw), S_OK);
  // The returned reference is held for the rest of the test.
  const auto target = base::win::ComPtr<IDropTarget>::Adopt(raw);
  // The thread window is cleared once the wrapper exists; the tab still opens at the end, so the
  // wrapper kept the window it was made with.
  site.SetThreadWindow(nullptr);
  FakeDataObject data;
  data.SetText(CF_UNICODETEXT, L"XTabDrag:http://tab.test/");
  // The source offers copy, move and link, and DragEnter must replace them with the owner's
  // effect.
  DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
  EXPECT_EQ(target->DragEnter(&data, MK_LBUTTON, POINTL{1, 1}, &effect), S_OK);
  EXPECT_EQ(effect, CDropTarget::kOwnerEffect);
  EXPECT_EQ(target->DragOver(MK_LBUTTON, POINTL{1, 1}, &effect), S_OK);
  // Text is reported to the drag source as a drop that did not take.
  EXPECT_EQ(target->Drop(&data, 0, POINTL{1, 1}, &effect), E_INVALIDARG);
  // Even though Drop reports failure, the tab named by the text is opened.
  EXPECT_EQ(window.opened, std::vector<std::wstring>{L"tab http://tab.test/"});
}

}  // namespace
