// The page commands against this Windows runtime: the environment it reports, mailing a page
// (no Simple MAPI here, so the mailto: form is what runs), deleting only this process's files now
// or at restart, and clipboard text another program left unterminated.
#include "embedding/win/page_commands.h"

#include <gtest/gtest.h>
#include <shlobj.h>
#include <shlwapi.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/win/scoped_handle.h"
#include "embedding/win/environment.h"
#include "tests/support/drop_fixtures.h"
#include "tests/support/scoped_temp_dir.h"

namespace embedding {
namespace {

std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

std::wstring TempPath() {
  wchar_t buffer[MAX_PATH + 1] = {};
  ::GetTempPathW(MAX_PATH + 1, buffer);
  return buffer;
}

// The mail files left in the temporary folder.
std::vector<std::wstring> MailFilesLeft() {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found{};
  const HANDLE find = ::FindFirstFileW((TempPath() + L"VarlowenMail*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    names.push_back(found.cFileName);
  } while (::FindNextFileW(find, &found));
  ::FindClose(find);
  return names;
}

bool Exists(const std::wstring& path) {
  return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

TEST(PageCommandsTest, EnvironmentOfThisRuntime) {
  const EnvironmentFlags flags = DetectEnvironment();
  wchar_t program_files[MAX_PATH] = {};
  ASSERT_TRUE(::SHGetSpecialFolderPathW(nullptr, program_files, CSIDL_PROGRAM_FILES, FALSE));
  const std::wstring engine =
      GetFileVersionText(std::wstring(program_files) + L"\\internet explorer\\iexplore.exe");
  std::printf("engine file version %s; 9x %d, 2000 %d, Vista or 7 %d, engine 7 %d, engine 8 %d\n",
              Narrow(engine).c_str(), flags.windows_9x, flags.windows_2000, flags.vista_or_7,
              flags.engine7, flags.engine8);
  // Windows 6.1 with engine 9: only the Vista-or-7 flag, so no optical zoom and no separator
  // clean-up here.
  EXPECT_EQ(flags, (EnvironmentFlags{false, false, true, false, false}));
  EXPECT_EQ(Environment(), flags);
  EXPECT_EQ(engine.substr(0, 2), L"9.");
  EXPECT_FALSE(OpticalZoomAvailable(flags));
  EXPECT_FALSE(RemovesDoubledSeparator(flags));

  // Files without a version record give no text, hence no engine flag.
  const test_support::ScopedTempDir dir;
  ASSERT_TRUE(test_support::WriteTextFile(dir.Child(L"plain.exe"), "MZ not really"));
  EXPECT_EQ(GetFileVersionText(dir.Child(L"plain.exe")), L"");
  EXPECT_EQ(GetFileVersionText(dir.Child(L"missing.exe")), L"");
}

std::wstring g_opened;
bool RecordMailto(const std::wstring& mailto) {
  g_opened = mailto;
  return true;
}

TEST(PageCommandsTest, WithoutSimpleMapiTheMailtoFormCarriesTheAddressAsOneValue) {
  const std::wstring hostile = L"http://a.test/p?x=1&bcc=evil@x.test&cc=b@x.test#f g";
  // A web page's attachment is a copy in the temporary folder: written, offered, and deleted
  // again once the mail program (none here) has answered.
  EXPECT_EQ(MailPageAt(hostile, nullptr), MailOutcome::kUnavailable);
  EXPECT_TRUE(MailFilesLeft().empty()) << Narrow(MailFilesLeft().front());

  g_opened.clear();
  EXPECT_TRUE(OfferPageByMailto(hostile, &RecordMailto));
  EXPECT_EQ(Narrow(g_opened),
            "mailto:?subject=From%20Browser&body=http%3A%2F%2Fa.test%2Fp%3Fx%3D1%26bcc%3Devil%40x."
            "test%26cc%3Db%40x.test%23f%20g");

  // A page from a local file attaches the user's own file, which stays.
  const test_support::ScopedTempDir dir;
  const std::wstring own = dir.Child(L"my page.html");
  ASSERT_TRUE(test_support::WriteTextFile(own, "<p>mine</p>"));
  wchar_t url[2084] = {};
  DWORD size = 2084;
  ASSERT_TRUE(SUCCEEDED(::UrlCreateFromPathW(own.c_str(), url, &size, 0)));
  EXPECT_EQ(MailPageAt(url, nullptr), MailOutcome::kUnavailable);
  EXPECT_TRUE(Exists(own));
}

std::string ReadFileBytes(const std::wstring& path) {
  std::string bytes;
  if (FILE* file = _wfopen(path.c_str(), L"rb")) {
    char chunk[512];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof(chunk), file)) > 0;)
      bytes.append(chunk, n);
    std::fclose(file);
  }
  return bytes;
}

TEST(PageCommandsTest, EachMailHasItsOwnAttachmentBasedOnThePagesFolder) {
  struct Case {
    const char* name;
    std::wstring location;
    const char* content;  // without a document to save, the BASE line only
  };
  const Case cases[] = {
      {"a page in a folder", L"http://a.test/dir/page.html?q=1",
       "<BASE HREF=\"http://a.test/dir/\">\n"},
      {"a quote cannot end the attribute", L"http://a.test/\"><script>x/p",
       "<BASE HREF=\"http://a.test/%22><script>x/\">\n"},
      {"no slash", L"about:blank", "<BASE HREF=\"\">\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::wstring first = WriteMailAttachment(c.location, nullptr);
    const std::wstring second = WriteMailAttachment(c.location, nullptr);
    ASSERT_FALSE(first.empty());
    EXPECT_NE(first, second);
    EXPECT_EQ(first.substr(first.size() - 5), L".html");
    EXPECT_EQ(ReadFileBytes(first), c.content);
    EXPECT_EQ(ReadFileBytes(second), c.content);
    ::DeleteFileW(first.c_str());
    ::DeleteFileW(second.c_str());
  }
  // The temporary copies of the page are gone; only the attachments were left, and deleted above.
  EXPECT_TRUE(MailFilesLeft().empty());
}

TEST(PageCommandsTest, OnlyThisProcesssFilesAreDeletedNowOrAtRestart) {
  const test_support::ScopedTempDir dir;
  const std::wstring foreign = dir.Child(L"foreign.ico");
  const std::wstring free_file = dir.Child(L"free.ico");
  const std::wstring in_use = dir.Child(L"in use.ico");
  const std::wstring missing = dir.Child(L"missing.ico");
  for (const std::wstring& path : {foreign, free_file, in_use}) {
    ASSERT_TRUE(test_support::WriteTextFile(path, "icon"));
  }
  for (const std::wstring& path : {free_file, in_use, missing}) RecordCreatedFile(path);
  // Held open without delete sharing, as a reader of the file would.
  const base::win::ScopedFileHandle holder(::CreateFileW(
      in_use.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(holder);

  struct Case {
    const char* name;
    std::wstring path;
    FileRemoval expected;
    bool still_there;
  };
  const Case cases[] = {
      {"not made by this process", foreign, FileRemoval::kFailed, true},
      {"free", free_file, FileRemoval::kDeleted, false},
      {"in use", in_use, FileRemoval::kScheduled, true},
      {"in use, asked again: already handed to the system", in_use, FileRemoval::kFailed, true},
      {"missing", missing, FileRemoval::kFailed, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DeleteFileOrSchedule(c.path), c.expected);
    EXPECT_EQ(Exists(c.path), c.still_there);
  }
}

// A movable global block of exactly these bytes, as another program hands one over.
HGLOBAL Block(const std::vector<char>& bytes) {
  const HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  if (block) {
    std::memcpy(::GlobalLock(block), bytes.data(), bytes.size());
    ::GlobalUnlock(block);
  }
  return block;
}

std::vector<char> Bytes(const std::wstring& units, std::size_t extra_bytes) {
  std::vector<char> bytes(units.size() * sizeof(wchar_t) + extra_bytes, 'z');
  std::memcpy(bytes.data(), units.data(), units.size() * sizeof(wchar_t));
  return bytes;
}

TEST(PageCommandsTest, TextBlocksAreReadWithinTheirSize) {
  const std::wstring long_text(3000, L'x');
  struct Case {
    const char* name;
    std::wstring units;  // placed without an added terminator
    std::size_t extra_bytes;
    std::wstring expected;
  };
  const Case cases[] = {
      {"terminated", std::wstring(L"abc\0", 4), 0, L"abc"},
      {"unterminated", L"abc", 0, L"abc"},
      {"unterminated with a stray byte", L"abc", 1, L"abc"},
      {"a single byte", L"", 1, L""},
      {"NUL inside", std::wstring(L"ab\0cd", 5), 0, L"ab"},
      {"longer than 2083", long_text, 0, long_text.substr(0, 2083)},
      {"exactly 2083 unterminated", long_text.substr(0, 2083), 0, long_text.substr(0, 2083)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const HGLOBAL block = Block(Bytes(c.units, c.extra_bytes));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(ReadTextBlock(block, 2083), c.expected);
    ::GlobalFree(block);
  }
}

TEST(PageCommandsTest, ClipboardTextIsReadOnlyWhenThereIsUnicodeText) {
  const HWND owner = ::CreateWindowExW(0, L"STATIC", L"clipboard owner", WS_POPUP, 0, 0, 1, 1,
                                       nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(owner, nullptr);
  // Wine itself terminates an unterminated clipboard block (its last unit becomes NUL), so the
  // bound is shown on the block above; here a long text is cut at 2083 characters.
  const std::wstring long_text(3000, L'x');
  ASSERT_TRUE(::OpenClipboard(owner));
  ::EmptyClipboard();
  const HGLOBAL block = Block(Bytes(long_text + L'\0', 0));
  ASSERT_NE(::SetClipboardData(CF_UNICODETEXT, block), nullptr);
  ::CloseClipboard();
  std::wstring text = L"old";
  EXPECT_TRUE(ReadClipboardText(text));
  EXPECT_EQ(text, long_text.substr(0, 2083));

  // No Unicode text: nothing read, the buffer as it was.
  ASSERT_TRUE(::OpenClipboard(owner));
  ::EmptyClipboard();
  ::CloseClipboard();
  text = L"old";
  EXPECT_FALSE(ReadClipboardText(text));
  EXPECT_EQ(text, L"old");
  ::DestroyWindow(owner);
}

}  // namespace
}  // namespace embedding
