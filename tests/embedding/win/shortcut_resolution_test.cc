// Shortcut files into what they point at, shell paths into what the control opens, post data
// into Navigate2's byte array; with real files written by the shell in a temporary folder.
#include "embedding/win/shortcut_resolution.h"

#include <gtest/gtest.h>
#include <shlobj.h>
#include <shlwapi.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <thread>

#include "base/win/scoped_co_task_memory.h"
#include "base/win/scoped_variant.h"
#include "base/win/wide.h"
#include "embedding/win/c_shell_folder.h"
#include "tests/support/drop_fixtures.h"
#include "tests/support/scoped_temp_dir.h"

namespace {

using test_support::WriteShortcut;
using test_support::WriteTextFile;

// Copies each wide character into one byte, enough for ASCII trace labels.
std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// Builds the file: URL the shell gives for a path, or an empty string if UrlCreateFromPathW fails;
// size starts at the buffer's character count.
std::wstring FileUrl(const std::wstring& path) {
  wchar_t url[2084] = {};
  DWORD size = 2084;
  return SUCCEEDED(::UrlCreateFromPathW(path.c_str(), url, &size, 0)) ? url : L"";
}

class ShortcutResolutionTest : public testing::Test {
 protected:
  // Each test gets its own OLE initialization on this thread and a temporary folder that must
  // exist.
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(::OleInitialize(nullptr)));
    ASSERT_FALSE(dir_.path().empty());
  }
  void TearDown() override { ::OleUninitialize(); }
  test_support::ScopedTempDir dir_;
};

TEST_F(ShortcutResolutionTest, ShortcutFilesGiveWhatTheyPointAtAndEverythingElsePasses) {
  const std::wstring document = dir_.Child(L"report.txt");
  const std::wstring browser = dir_.Child(L"iexplore.exe");  // the name is what counts
  ASSERT_TRUE(WriteTextFile(document, "text"));
  ASSERT_TRUE(WriteTextFile(browser, "MZ"));
  const std::wstring to_document = dir_.Child(L"document.lnk");
  const std::wstring to_start_page = dir_.Child(L"start page.LNK");
  const std::wstring to_bare_browser = dir_.Child(L"browser.lnk");
  const std::wstring internet = dir_.Child(L"site.URL");
  const std::wstring internet_no_url = dir_.Child(L"empty.url");
  ASSERT_TRUE(WriteShortcut(to_document, document));
  // The arguments are padded with spaces to show that the resolved address comes back trimmed.
  ASSERT_TRUE(WriteShortcut(to_start_page, browser, L"  http://start.test/page  "));
  ASSERT_TRUE(WriteShortcut(to_bare_browser, browser));
  // The stored URL also carries surrounding spaces that resolution trims.
  ASSERT_TRUE(WriteTextFile(internet, "[InternetShortcut]\r\nURL= http://stored.test/a?b=1 \r\n"));
  // An internet shortcut with no URL line must resolve to an empty string.
  ASSERT_TRUE(WriteTextFile(internet_no_url, "[InternetShortcut]\r\nIconIndex=1\r\n"));

  struct Case {
    std::wstring input;
    std::wstring expected;
  };
  // Shortcuts with arguments give the arguments, and those without give the target path; extension
  // matching ignores case; a file: URL is resolved as its file; missing files and empty input give
  // empty strings; other text, including web addresses, passes through trimmed, and a
  // 3000-character input comes back cut to 2083.
  const Case cases[] = {
      {to_document, document},
      {to_start_page, L"http://start.test/page"},
      {to_bare_browser, browser},
      {internet, L"http://stored.test/a?b=1"},
      {FileUrl(internet), L"http://stored.test/a?b=1"},  // as the browser hands a file back
      {FileUrl(to_document), document},
      {internet_no_url, L""},
      {dir_.Child(L"missing.lnk"), L""},
      {dir_.Child(L"missing.url"), L""},
      // Addresses that only end like shortcut files are not files.
      {L"https://host.test/file.url", L"https://host.test/file.url"},
      {L"http://host.test/a.lnk", L"http://host.test/a.lnk"},
      {L"  http://host.test/  ", L"http://host.test/"},
      {L"relative.lnk", L"relative.lnk"},
      {L"no dot at all", L"no dot at all"},
      {document, document},
      {L"", L""},
      {std::wstring(3000, L'a'), std::wstring(2083, L'a')},
  };
  for (const Case& c : cases) {
    // Only the first 80 characters label a case, keeping the 3000-character input readable.
    SCOPED_TRACE(Narrow(c.input.substr(0, 80)));
    EXPECT_EQ(shortcut::ResolveShortcut(c.input), c.expected);
  }
}

TEST_F(ShortcutResolutionTest, AThreadWithoutComResolvesShortcutFilesToo) {
  // As the view's main thread does for the browser's navigations. (The shell's own fallback
  // finds a target's path without COM, but not a shortcut's arguments.)
  const std::wstring browser = dir_.Child(L"iexplore.exe");
  const std::wstring link = dir_.Child(L"start.lnk");
  ASSERT_TRUE(WriteTextFile(browser, "MZ"));
  ASSERT_TRUE(WriteShortcut(link, browser, L"http://start.test/"));
  std::wstring resolved;
  HRESULT before = S_OK;
  std::thread([&] {
    // CoCreateInstance is tried first only to show this thread has no COM apartment; the resolver
    // must still read the shortcut's arguments.
    IShellLinkW* none = nullptr;
    before = ::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&none));
    resolved = shortcut::ResolveShortcut(link);
  }).join();
  EXPECT_EQ(before, CO_E_NOTINITIALIZED);  // the thread has no apartment of its own
  EXPECT_EQ(resolved, L"http://start.test/");
}

// The Computer folder (CSIDL_DRIVES) has no file path, so its shortcut must resolve to the same
// parsing name CShellFolder reports for its item IDs.
TEST_F(ShortcutResolutionTest, AShortcutToAVirtualFolderGivesItsParsingName) {
  PIDLIST_ABSOLUTE raw = nullptr;
  ASSERT_EQ(::SHGetSpecialFolderLocation(nullptr, CSIDL_DRIVES, &raw), S_OK);
  // The scoped holder frees the COM-allocated item ID list.
  const base::win::ScopedCoTaskMemory<PIDLIST_ABSOLUTE> computer(raw);
  const std::wstring link = dir_.Child(L"computer.lnk");
  ASSERT_TRUE(test_support::WriteShortcutToItem(link, computer.Get()));
  CShellFolder shell;
  const std::wstring expected = shell.GetParsingName(computer.Get());
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(shortcut::ResolveShortcut(link), expected);
}

// A folder becomes its absolute item ID list in a one-dimensional byte array, a file becomes its
// file: URL as a BSTR, and a missing path gives kUnknown with the variant left empty.
TEST_F(ShortcutResolutionTest, ShellPathsOpenFoldersByItemIdsAndFilesByAddress) {
  const std::wstring file = dir_.Child(L"tool.exe");
  ASSERT_TRUE(WriteTextFile(file, "MZ"));
  struct Case {
    const char* name;
    std::wstring path;
    shortcut::ShellTarget expected;
  };
  const Case cases[] = {
      {"a folder", dir_.path(), shortcut::ShellTarget::kItemIds},
      {"a program", file, shortcut::ShellTarget::kFileUrl},
      {"nothing there", dir_.Child(L"missing\\x"), shortcut::ShellTarget::kUnknown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    base::win::ScopedVariant target;
    EXPECT_EQ(shortcut::MakeShellTarget(c.path, target.Get()), c.expected);
    switch (c.expected) {
      case shortcut::ShellTarget::kItemIds: {
        ASSERT_EQ(target.Type(), VT_ARRAY | VT_UI1);
        void* data = nullptr;
        ASSERT_EQ(::SafeArrayAccessData(V_ARRAY(target.Get()), &data), S_OK);
        const auto* item = static_cast<PCIDLIST_ABSOLUTE>(data);
        EXPECT_EQ(::SafeArrayGetDim(V_ARRAY(target.Get())), 1u);
        // The element count must equal PidlSize, which includes the closing zero, so the whole
        // list was copied.
        EXPECT_EQ(V_ARRAY(target.Get())->rgsabound[0].cElements, PidlSize(item));
        wchar_t path[MAX_PATH] = {};
        // Turning the IDs back into a path proves they name the original folder.
        EXPECT_TRUE(::SHGetPathFromIDListW(item, path));
        EXPECT_EQ(std::wstring(path), c.path);
        ::SafeArrayUnaccessData(V_ARRAY(target.Get()));
        break;
      }
      case shortcut::ShellTarget::kFileUrl:
        ASSERT_EQ(target.Type(), VT_BSTR);
        EXPECT_EQ(std::wstring(V_BSTR(target.Get())), FileUrl(c.path));
        break;
      default:
        EXPECT_EQ(target.Type(), VT_EMPTY);
    }
  }
}

// Each item begins with a 16-bit byte count that includes those two bytes, and the list ends in a
// two-byte zero: items of 3 and 4 bytes give 3 + 4 + 2 = 9, and a null list counts 0.
TEST_F(ShortcutResolutionTest, PidlSizeCountsEveryItemAndTheClosingZero) {
  struct Case {
    const char* name;
    std::vector<unsigned char> bytes;
    std::size_t size;
  };
  const Case cases[] = {
      {"empty list", {0, 0}, 2},
      {"one item of 5 bytes", {5, 0, 'a', 'b', 'c', 0, 0}, 7},
      {"two items", {3, 0, 'a', 4, 0, 'b', 'c', 0, 0}, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PidlSize(reinterpret_cast<PCIDLIST_ABSOLUTE>(c.bytes.data())), c.size);
  }
  EXPECT_EQ(PidlSize(nullptr), 0u);
}

// Post data is copied into a one-dimensional VT_UI1 array of exactly its length; the 6-byte case
// shows that bytes after an embedded zero are kept.
TEST_F(ShortcutResolutionTest, PostDataBecomesExactlyItsBytes) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"seven ASCII characters", "a=1&b=2"},
      {"one byte", "x"},
      {"UTF-8 and a zero byte pass unchanged", std::string("q=\xC3\xA9\0z", 6)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    base::win::ScopedVariant post;
    ASSERT_TRUE(shortcut::MakePostData(c.bytes, post.Get()));
    ASSERT_EQ(post.Type(), VT_ARRAY | VT_UI1);
    SAFEARRAY* array = V_ARRAY(post.Get());
    ASSERT_EQ(array->rgsabound[0].cElements, c.bytes.size());
    void* data = nullptr;
    ASSERT_EQ(::SafeArrayAccessData(array, &data), S_OK);
    EXPECT_EQ(std::memcmp(data, c.bytes.data(), c.bytes.size()), 0);
    ::SafeArrayUnaccessData(array);
  }
  // Empty post data still succeeds but leaves the variant VT_EMPTY rather than making a
  // zero-length array.
  base::win::ScopedVariant untouched;
  EXPECT_TRUE(shortcut::MakePostData("", untouched.Get()));
  EXPECT_EQ(untouched.Type(), VT_EMPTY);
}

}  // namespace
