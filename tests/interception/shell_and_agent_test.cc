// The installer, and the replacements beyond the cookie bridge, called through the exported
// functions: the product tokens, "Visited: " lookups answered from the simulator's history, the
// window-position pinning and the cache folder under the profile.
#include <shlobj.h>
#include <urlmon.h>
#include <windows.h>
#include <wininet.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <optional>
#include <string>
#include <vector>

#include "embedding/win/x_wnd.h"
#include "hook/system_interceptor.h"
#include "host/win/process_globals.h"
#include "interception/interception_installer.h"
#include "interception/product_token.h"
#include "interception/real_functions.h"
#include "tests/interception/bridge_support.h"
#include "tests/interception/simulated_browser.h"
#include "tests/support/scoped_temp_dir.h"
#include "url/gurl.h"

namespace interception_test {
namespace {

// Written as the last error before each call, so a result reading "error 57005" (0xDEAD in
// decimal) shows the replacement answered without changing the last error.
constexpr DWORD kMarker = 0xDEAD;

TEST(InstallerTest, EveryFunctionIsInstalledInTableOrder) {
  std::vector<std::string> lines;
  // Each outcome becomes "name error-text", so the whole list, order included, is checked in one
  // assertion and a failed or moved entry shows as a differing line.
  for (const auto& outcome : InstallationOutcomes()) {
    lines.push_back(std::string(outcome.name) + " " + hook::ErrorText(outcome.error));
  }
  const std::string ok = std::string(" ") + hook::ErrorText(hook::Error::kOk);
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "InternetSetCookieW" + ok,
                       "InternetSetCookieExW" + ok,
                       "InternetSetCookieA" + ok,
                       "InternetSetCookieExA" + ok,
                       "InternetGetCookieExA" + ok,
                       "InternetSetStatusCallbackA" + ok,
                       "CreateUrlCacheEntryA" + ok,
                       "CommitUrlCacheEntryA" + ok,
                       "ObtainUserAgentString" + ok,
                       "InternetOpenA" + ok,
                       "InternetOpenW" + ok,
                       "HttpAddRequestHeadersA" + ok,
                       "GetUrlCacheEntryInfoExW" + ok,
                       "SetWindowPos" + ok,
                       "SHGetFolderPathA" + ok,
                       "SHGetFolderPathW" + ok,
                       "InternetSetStatusCallbackW" + ok,
                       "CreateUrlCacheEntryW" + ok,
                       "CommitUrlCacheEntryW" + ok,
                       "InternetGetCookieExW" + ok,
                   }));
  // Once the table is installed, a further call returns no outcomes.
  EXPECT_TRUE(interception::InstallInterceptions().empty()) << "installs once";
}

int g_canonicalize_calls = 0;
// Handed to InstallTable by address; CountingCanonicalize calls through whatever pointer it holds
// after installation.
void* g_real_canonicalize = nullptr;

// Counts each call, then forwards all four arguments unchanged, so the caller still gets the
// canonicalized URL.
BOOL WINAPI CountingCanonicalize(LPCSTR url, LPSTR out, LPDWORD size, DWORD flags) {
  ++g_canonicalize_calls;
  return reinterpret_cast<decltype(&::InternetCanonicalizeUrlA)>(g_real_canonicalize)(url, out,
                                                                                      size, flags);
}

TEST(InstallerTest, ARefusalIsLoggedAndTheRestIsInstalled) {
  // No exported function has this name, so its pointer stays null and the installer reports
  // kNullArgument.
  void* missing = nullptr;
  // Already intercepted by the program's table: the engine refuses a second patch.
  void* again = reinterpret_cast<void*>(
      ::GetProcAddress(::GetModuleHandleW(L"wininet.dll"), "InternetSetCookieA"));
  // Resolved before the table is built so the third entry has a real target to patch.
  g_real_canonicalize = reinterpret_cast<void*>(
      ::GetProcAddress(::GetModuleHandleW(L"wininet.dll"), "InternetCanonicalizeUrlA"));
  const interception::InterceptionEntry entries[] = {
      {"NoSuchFunction", &missing, reinterpret_cast<void*>(&CountingCanonicalize)},
      {"InternetSetCookieA", &again, reinterpret_cast<void*>(&CountingCanonicalize)},
      {"InternetCanonicalizeUrlA", &g_real_canonicalize,
       reinterpret_cast<void*>(&CountingCanonicalize)},
  };
  // The log is shared by the whole process, so only records added by this InstallTable call are
  // compared, after the earlier ones are erased.
  const std::size_t logged_before = LogRecords().size();
  const auto outcomes = interception::InstallTable(entries, hook::SystemInterceptor());
  ASSERT_EQ(outcomes.size(), 3u);
  EXPECT_EQ(outcomes[0].error, hook::Error::kNullArgument);
  EXPECT_EQ(outcomes[1].error, hook::Error::kAlreadyAttached);
  EXPECT_EQ(outcomes[2].error, hook::Error::kOk);

  std::vector<std::string> logged = LogRecords();
  logged.erase(logged.begin(), logged.begin() + static_cast<std::ptrdiff_t>(logged_before));
  ASSERT_EQ(logged.size(), 2u);
  EXPECT_NE(logged[0].find("NoSuchFunction not found"), std::string::npos) << logged[0];
  EXPECT_NE(logged[1].find(std::string("interception of InternetSetCookieA refused: ") +
                           hook::ErrorText(hook::Error::kAlreadyAttached)),
            std::string::npos)
      << logged[1];

  char out[256] = {};
  DWORD size = sizeof(out);
  // The exported function now runs through CountingCanonicalize; exactly one counted call shows
  // the third entry was installed although the two before it failed.
  EXPECT_TRUE(::InternetCanonicalizeUrlA("http://a.test/x y", out, &size, 0));
  EXPECT_EQ(g_canonicalize_calls, 1) << "the entry after the refusals is installed";
}

TEST(ProductTokenTest, TheTokenGoesInsideTheClosingParenthesis) {
  struct Case {
    const wchar_t* agent;
    std::size_t capacity;
    std::optional<std::wstring> expected;
  };
  // An agent ending in ')' gets the token before that parenthesis; one already holding the token
  // in any letter case comes back unchanged; text after the ')', no parenthesis or an empty agent
  // give nullopt. With capacity 8 the result is seven characters, "(a; " plus three token letters,
  // so capacity counts the terminator and the insertion is cut to fit.
  const Case cases[] = {
      {L"Mozilla/4.0 (compatible; MSIE 8.0)", 2084,
       L"Mozilla/4.0 (compatible; MSIE 8.0; Varlowen)"},
      {L"Mozilla/4.0 (compatible; vArLoWeN; MSIE 8.0)", 2084,
       L"Mozilla/4.0 (compatible; vArLoWeN; MSIE 8.0)"},
      {L"Mozilla/4.0 (compatible; MSIE 8.0) Trident", 2084, std::nullopt},
      {L"Mozilla/4.0", 2084, std::nullopt},
      {L"", 2084, std::nullopt},
      {L"(a)", 8, L"(a; Var"},
      {L"(a)", 14, L"(a; Varlowen)"},
  };
  for (const Case& c : cases) {
    // SCOPED_TRACE wants narrow text, so each wchar_t is copied into a char, which is enough for
    // these ASCII agents.
    SCOPED_TRACE(testing::Message() << std::string(c.agent, c.agent + std::wcslen(c.agent)));
    EXPECT_EQ(interception::AddProductToken(c.agent, c.capacity), c.expected);
  }
}

TEST(ProductTokenTest, TheHeaderTokenGoesBeforeTheUserAgentValuesParenthesis) {
  struct Case {
    const char* name;
    std::string headers;
    std::size_t length;  // characters searched
    std::optional<std::string> expected;
  };
  const std::string agent = "User-Agent: Mozilla/4.0 (compatible; MSIE 8.0)\r\nHost: a\r\n";
  // A User-Agent line, with or without a space after the colon, gets the header token before the
  // ')' that ends the line; an agent of another name, no such line, or no ')' before the line end
  // give nullopt. The last row cuts the view just after ')', so the CRLF lies beyond the searched
  // length.
  const Case cases[] = {
      {"header", agent, agent.size(),
       "User-Agent: Mozilla/4.0 (compatible; MSIE 8.0; kavun)\r\nHost: a\r\n"},
      {"without the space", "User-Agent:Mozilla (x)\r\n", 24, "User-Agent:Mozilla (x; kavun)\r\n"},
      {"another agent", "User-Agent: Opera (x)\r\n", 23, std::nullopt},
      {"no User-Agent line", "Accept: */*\r\n", 13, std::nullopt},
      {"no parenthesis before the line end", "User-Agent: Mozilla/4.0\r\n", 25, std::nullopt},
      {"the line end beyond the given length", agent, agent.find(")\r\n") + 1, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The substr view makes the length the only bound searched, even where the string holds more.
    EXPECT_EQ(interception::AddHeaderProductToken(std::string_view(c.headers).substr(0, c.length)),
              c.expected);
  }
}

TEST(UserAgentTest, ObtainUserAgentStringAddsTheTokenWithTheRealSizeProtocol) {
  char real_agent[2084] = {};
  DWORD real_size = sizeof(real_agent);
  // The machine's real agent is read to build the expectation: when AddProductToken would change
  // it, its last character, the ')', is replaced by the token and a new ')'.
  ASSERT_EQ(interception::Real().obtain_user_agent_string(0, real_agent, &real_size), S_OK);
  const std::string expected =
      interception::AddProductToken(std::wstring(real_agent, real_agent + std::strlen(real_agent)),
                                    2083)
              .has_value()
          ? std::string(real_agent, std::strlen(real_agent) - 1) + "; Varlowen)"
          : std::string(real_agent);
  // If the real agent cannot take the token, the size cases below would prove nothing, so the test
  // stops here.
  ASSERT_NE(expected.find("Varlowen"), std::string::npos) << "agent here: " << real_agent;
  // n excludes the terminator. Every row gets n + 1 back in size, but the buffer is filled only
  // when the given size is at least n + 1; "one short" passes n and gets a failing HRESULT and an
  // empty buffer.
  const DWORD n = static_cast<DWORD>(expected.size());
  struct Case {
    const char* name;
    DWORD size;
    std::string result;
  };
  const Case cases[] = {
      {"large buffer", 2084, "0x0 size " + std::to_string(n + 1) + " '" + expected + "'"},
      {"exact fit", n + 1, "0x0 size " + std::to_string(n + 1) + " '" + expected + "'"},
      {"one short", n, "0x8007000e size " + std::to_string(n + 1) + " ''"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<char> buffer(2084, 0);
    DWORD size = c.size;
    const HRESULT result = ::ObtainUserAgentString(0, buffer.data(), &size);
    char hex[16];
    std::snprintf(hex, sizeof(hex), "0x%lx", static_cast<unsigned long>(result));
    EXPECT_EQ(std::string(hex) + " size " + std::to_string(size) + " '" + buffer.data() + "'",
              c.result);
  }
  // Without outputs the real function answers.
  EXPECT_EQ(::ObtainUserAgentString(0, nullptr, nullptr),
            interception::Real().obtain_user_agent_string(0, nullptr, nullptr));
}

TEST(UserAgentTest, TheHeaderTokenOnlyWithEngine8) {
  for (const bool engine8 : {false, true}) {
    SCOPED_TRACE(engine8 ? "engine 8" : "other engine");
    // The header rewrite depends on this process-wide flag, so it is cleared right after the
    // fetch, before the expectation can fail, and later tests see it off.
    process_globals::SetEngine8(engine8);
    Request request;
    request.flags |= INTERNET_FLAG_NO_COOKIES;
    request.extra_headers = "User-Agent: Mozilla/4.0 (compatible; MSIE 8.0)\r\n";
    const std::string echo = Fetch(request);
    process_globals::SetEngine8(false);
    EXPECT_EQ(EchoedHeader(echo, "User-Agent"), engine8
                                                    ? "Mozilla/4.0 (compatible; MSIE 8.0; kavun)"
                                                    : "Mozilla/4.0 (compatible; MSIE 8.0)");
  }
  // Other callers of InternetOpen keep their agent: the program's own requests here.
  const std::string echo = Fetch(Request{});
  // A request without extra headers echoes the agent the test program gave InternetOpen,
  // unchanged.
  EXPECT_EQ(EchoedHeader(echo, "User-Agent"), "bridge-test");
}

TEST(VisitedLinkTest, VisitedKeysAreAnsweredFromTheBrowsersHistory) {
  {
    // The simulated browser's model is shared, so history is changed under its lock, which is
    // released at the end of the block before any lookup.
    auto lock = Browser().Lock();
    Browser().model().history().Add(GURL("http://visited.test/page"));
  }
  struct Case {
    const char* name;
    const wchar_t* key;
    int info;  // -1: no record asked for; else the record buffer's size
    const char* expected;
  };
  const DWORD record = sizeof(INTERNET_CACHE_ENTRY_INFOW);
  // A visited key gives 1 with the marker 57005 left in place; an unvisited key gives 0 with error
  // 2; an 8-byte record buffer gives 0, error 122 and the size of one record. Without '@' the
  // whole remainder is looked up and is not in history; the prefix matches in any letter case.
  const Case cases[] = {
      {"user and URL", L"Visited: someone@http://visited.test/page", -1, "1 error 57005"},
      {"letter case of the prefix", L"vIsItEd: someone@http://visited.test/page", -1,
       "1 error 57005"},
      {"not visited", L"Visited: someone@http://other.test/", -1, "0 error 2"},
      {"no @: the whole key is asked about", L"Visited: http://visited.test/page", -1, "0 error 2"},
      {"a record asked for", L"Visited: someone@http://visited.test/page", static_cast<int>(record),
       "1 error 57005 record"},
      {"a record buffer too small", L"Visited: someone@http://visited.test/page", 8,
       "0 error 122 size needed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Filled with 0xCC so a written record differs from stale bytes; at least one byte keeps the
    // buffer non-empty when no record is asked for.
    std::vector<unsigned char> buffer(c.info > 0 ? c.info : 1, 0xCC);
    DWORD size = c.info > 0 ? static_cast<DWORD>(c.info) : 0;
    auto* info = reinterpret_cast<INTERNET_CACHE_ENTRY_INFOW*>(buffer.data());
    ::SetLastError(kMarker);
    const BOOL result =
        ::GetUrlCacheEntryInfoExW(c.key, c.info >= 0 ? info : nullptr,
                                  c.info >= 0 ? &size : nullptr, nullptr, nullptr, nullptr, 0);
    std::string line = std::to_string(result) + " error " + std::to_string(::GetLastError());
    // A record counts as written only when dwStructSize and the returned size both equal one
    // INTERNET_CACHE_ENTRY_INFOW.
    if (result && c.info > 0 && info->dwStructSize == record && size == record) line += " record";
    if (!result && c.info > 0 && size == record) line += " size needed";
    EXPECT_EQ(line, c.expected);
  }
  // Other keys are the cache's.
  ::SetLastError(kMarker);
  DWORD size = 0;
  // A key without the prefix goes to the real cache, which holds no such entry, so the call fails.
  EXPECT_FALSE(::GetUrlCacheEntryInfoExW(L"http://nothing.test/", nullptr, &size, nullptr, nullptr,
                                         nullptr, 0));
}

// The hosting window as the view makes it: a "Container" window with the BROWSER_PTR property.
class TestHostingWindow : public XWnd {
 public:
  // Default handling only; the window matters for its place in the hierarchy and its BROWSER_PTR
  // property.
  LRESULT WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept override {
    return ::DefWindowProcW(window, message, wparam, lparam);
  }
};

// Registers the class on every call; a second registration of a name fails, the result is ignored,
// and the window is made from the class registered first.
HWND CreatePlain(const wchar_t* class_name, HWND parent, DWORD style, const RECT& r) {
  WNDCLASSW window_class{};
  window_class.lpfnWndProc = &::DefWindowProcW;
  window_class.hInstance = ::GetModuleHandleW(nullptr);
  window_class.lpszClassName = class_name;
  ::RegisterClassW(&window_class);
  return ::CreateWindowExW(0, class_name, L"", style, r.left, r.top, r.right - r.left,
                           r.bottom - r.top, parent, nullptr, ::GetModuleHandleW(nullptr), nullptr);
}

// GetWindowRect gives screen coordinates; mapping both corners into the parent's client
// coordinates makes them comparable to the x and y passed to SetWindowPos.
RECT RectInParent(HWND window) {
  RECT r{};
  ::GetWindowRect(window, &r);
  ::MapWindowPoints(nullptr, ::GetAncestor(window, GA_PARENT), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

std::string Text(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + " " +
         std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top);
}

TEST(WindowPositionTest, TheControlFillsItsHostingWindowAndNoTopLevelWindowGoesToTheBottom) {
  const HWND frame =
      CreatePlain(L"TesselTestFrame", nullptr, WS_OVERLAPPEDWINDOW, {0, 0, 400, 300});
  ASSERT_NE(frame, nullptr);
  TestHostingWindow hosting;
  const HWND host =
      hosting.Create(RECT{10, 10, 210, 110}, L"Browser", WS_CHILD | WS_VISIBLE, frame, nullptr);
  ASSERT_NE(host, nullptr);
  // Set as the view sets it, so this is the hosting window; plain_parent has no such property,
  // which makes stray_control "a control elsewhere".
  ASSERT_TRUE(::SetPropW(host, L"BROWSER_PTR", &hosting));
  const HWND control = CreatePlain(L"Shell Embedding", host, WS_CHILD, {0, 0, 10, 10});
  const HWND other = CreatePlain(L"TesselTestChild", host, WS_CHILD, {0, 0, 10, 10});
  const HWND plain_parent = CreatePlain(L"TesselTestPlain", frame, WS_CHILD, {0, 0, 100, 100});
  const HWND stray_control =
      CreatePlain(L"Shell Embedding", plain_parent, WS_CHILD, {0, 0, 10, 10});

  struct Case {
    const char* name;
    HWND window;
    UINT flags;
    const char* expected;
  };
  // Every row asks for 5,6 70x80. A "Shell Embedding" child of the hosting window is placed at
  // -2,-2 and sized to the host's 200x100 client area plus 2 pixels on each side, 204x104, even
  // with SWP_NOSIZE; other windows move as asked.
  const Case cases[] = {
      {"the control: its hosting window's client area and border", control, SWP_NOZORDER,
       "1 -2,-2 204x104"},
      {"the control, moved only", control, SWP_NOZORDER | SWP_NOSIZE, "1 -2,-2 204x104"},
      {"another child of the hosting window", other, SWP_NOZORDER, "1 5,6 70x80"},
      {"a control elsewhere", stray_control, SWP_NOZORDER, "1 5,6 70x80"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const BOOL result = ::SetWindowPos(c.window, nullptr, 5, 6, 70, 80, c.flags);
    EXPECT_EQ(std::to_string(result) + " " + Text(RectInParent(c.window)), c.expected);
  }

  // A top-level window pushed to the bottom stays where it is, and the call reports success.
  const HWND second = CreatePlain(L"TesselTestFrame", nullptr, WS_OVERLAPPEDWINDOW, {0, 0, 50, 50});
  ::SetWindowPos(second, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  ::SetWindowPos(frame, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  // Captured to show that the bottom request below leaves frame's place in the z-order unchanged.
  const HWND next_before = ::GetWindow(frame, GW_HWNDNEXT);
  // A top-level window sent to HWND_BOTTOM is not moved, yet the call reports success.
  EXPECT_EQ(::SetWindowPos(frame, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE), 1);
  EXPECT_EQ(::GetWindow(frame, GW_HWNDNEXT), next_before);
  // A child may still go to the bottom of its siblings; with SWP_NOZORDER nothing is refused.
  EXPECT_TRUE(::SetWindowPos(other, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
  // A child sent to the bottom ends last among its siblings, so no window follows it.
  EXPECT_EQ(::GetWindow(other, GW_HWNDNEXT), nullptr);
  // With SWP_NOZORDER the HWND_BOTTOM argument is ignored, and the move and resize still apply to
  // a top-level window.
  EXPECT_TRUE(::SetWindowPos(frame, HWND_BOTTOM, 1, 2, 300, 200, SWP_NOZORDER));
  RECT moved{};
  ::GetWindowRect(frame, &moved);
  EXPECT_EQ(Text(moved), "1,2 300x200");

  ::DestroyWindow(second);
  ::DestroyWindow(frame);
}

TEST(CacheFolderTest, TheInternetCacheIsTheProfilesCacheIE) {
  test_support::ScopedTempDir temp;
  ASSERT_FALSE(temp.path().empty());
  const std::wstring profile = temp.path() + L"\\profile";
  wchar_t module[MAX_PATH] = {};
  ::GetModuleFileNameW(nullptr, module, MAX_PATH);
  wchar_t short_module[MAX_PATH] = {};
  ::GetShortPathNameW(module, short_module, MAX_PATH);
  // The relative case resolves beside the executable's short path, so the expected prefix is built
  // from the short form of its name.
  std::wstring program_folder = short_module;
  // Drops the file name, leaving the folder without a trailing backslash.
  program_folder.resize(program_folder.rfind(L'\\'));
  // The process id keeps the relative folder, which is created beside the executable, unique to
  // this run.
  const std::wstring relative = L"rel" + std::to_wstring(::GetCurrentProcessId());

  // Reference answers come from the real function, so the pass-through rows do not depend on this
  // machine's folders; a failed real call yields "failed".
  const auto system_folder = [](int folder) {
    wchar_t path[MAX_PATH] = {};
    const HRESULT result =
        interception::Real().sh_get_folder_path_w(nullptr, folder, nullptr, 0, path);
    return SUCCEEDED(result) ? std::wstring(path) : std::wstring(L"failed");
  };
  struct Case {
    const char* name;
    std::wstring profile;
    int folder;
    std::wstring expected;
  };
  // Only CSIDL_INTERNET_CACHE, with or without CSIDL_FLAG_CREATE, is redirected to CacheIE under
  // the profile. Other folders, an empty profile, and a cache path over MAX_PATH, here 3 + 250 + 8
  // = 261 characters, get the real folder.
  const Case cases[] = {
      {"absolute profile, with the create flag", profile, CSIDL_INTERNET_CACHE | CSIDL_FLAG_CREATE,
       profile + L"\\CacheIE"},
      {"relative profile: beside the program", relative, CSIDL_INTERNET_CACHE,
       program_folder + L"\\" + relative + L"\\CacheIE"},
      {"another folder", profile, CSIDL_APPDATA, system_folder(CSIDL_APPDATA)},
      {"no profile path", L"", CSIDL_INTERNET_CACHE, system_folder(CSIDL_INTERNET_CACHE)},
      {"a cache path that does not fit", L"C:\\" + std::wstring(250, L'p'), CSIDL_INTERNET_CACHE,
       system_folder(CSIDL_INTERNET_CACHE)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The profile path is process-wide and set before both the wide and the 8-bit call.
    process_globals::SetProfilePath(c.profile);
    wchar_t wide[MAX_PATH] = {};
    EXPECT_EQ(::SHGetFolderPathW(nullptr, c.folder, nullptr, 0, wide), S_OK);
    EXPECT_EQ(std::wstring(wide), c.expected);
    char narrow[MAX_PATH] = {};
    EXPECT_EQ(::SHGetFolderPathA(nullptr, c.folder, nullptr, 0, narrow), S_OK);
    // The 8-bit result is widened byte by byte, which is enough for these ASCII paths.
    EXPECT_EQ(std::wstring(narrow, narrow + std::strlen(narrow)), c.expected) << "8-bit form";
    // The redirected folder exists after the calls, even in the relative row, which passes no
    // create flag.
    if (c.expected.ends_with(L"\\CacheIE")) {
      EXPECT_NE(::GetFileAttributesW(c.expected.c_str()), INVALID_FILE_ATTRIBUTES) << "created";
    }
  }
  // Clearing the profile restores the system answer for later tests. The relative folders sit
  // outside temp, so they are removed here, innermost first, because RemoveDirectoryW removes only
  // empty directories.
  process_globals::SetProfilePath(L"");
  const std::wstring relative_root = program_folder + L"\\" + relative;
  ::RemoveDirectoryW((relative_root + L"\\CacheIE").c_str());
  ::RemoveDirectoryW(relative_root.c_str());
}

}  // namespace
}  // namespace interception_test
