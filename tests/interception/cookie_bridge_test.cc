// The cookie bridge seen through the exported WinINet functions (so through the patches), with
// the browser simulator's cookie jar answering over the real channel: the getters' sizes and last
// errors, the setters, the status wrappers' placeholder cookie, Cookie-header rewrite and
// Set-Cookie report, and the browser misbehaving.
#include <urlmon.h>
#include <windows.h>
#include <wininet.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "base/win/com_ptr.h"
#include "base/win/message_loop.h"
#include "base/win/scoped_internet_handle.h"
#include "host/win/process_globals.h"
#include "interception/browser_bridge.h"
#include "interception/real_functions.h"
#include "interception/replacements.h"
#include "tests/interception/bridge_support.h"
#include "tests/interception/simulated_browser.h"
#include "url/gurl.h"

namespace interception_test {
namespace {

using browser_sim::CookieJar;

constexpr DWORD kMarker = 0xDEAD;  // a last error no call here sets

// The jar holds exactly these cookies afterwards.
void SetJar(const std::string& url, const std::vector<std::string>& lines) {
  auto lock = Browser().Lock();
  CookieJar& jar = Browser().model().cookies();
  for (const browser_sim::Cookie& cookie : jar.AllCookies(SimulatedBrowser::Now())) {
    const std::string scheme = cookie.secure ? "https://" : "http://";
    static_cast<void>(jar.SetCookie(GURL(scheme + cookie.domain + cookie.path),
                                    cookie.name + "=; Max-Age=0; Path=" + cookie.path,
                                    CookieJar::Access::kNetwork, SimulatedBrowser::Now()));
  }
  for (const std::string& line : lines) {
    static_cast<void>(
        jar.SetCookie(GURL(url), line, CookieJar::Access::kNetwork, SimulatedBrowser::Now()));
  }
}

std::string JarFor(const std::string& url) {
  auto lock = Browser().Lock();
  return Browser().model().cookies().GetCookies(GURL(url), CookieJar::Access::kScript,
                                                SimulatedBrowser::Now());
}

struct GetterCase {
  const char* name;
  const char* url;  // null: no URL
  bool with_size;
  int buffer;  // -1: no buffer; else its size (bytes or characters)
  const char* expected;
};

// "a=1; bb=22" is 10 characters.
constexpr GetterCase kGetterCases[] = {
    {"no buffer: the size needed", "http://cookie.test/", true, -1, "1 size 11 error 57005"},
    {"one too small", "http://cookie.test/", true, 10, "0 size 11 error 122"},
    {"empty buffer", "http://cookie.test/", true, 0, "0 size 11 error 122"},
    {"exact fit", "http://cookie.test/", true, 11, "1 size 11 error 0 'a=1; bb=22'"},
    {"larger", "http://cookie.test/", true, 64, "1 size 11 error 0 'a=1; bb=22'"},
    {"no cookies", "http://other.test/", true, 64, "0 size 64 error 259"},
    {"no cookies, no buffer", "http://other.test/", true, -1, "0 size 0 error 259"},
    {"no URL", nullptr, true, 64, "0 size 64 error 87"},
    {"no size", "http://cookie.test/", false, 64, "0 size - error 87"},
};

template <class Char, class Call>
std::string RunGetter(const GetterCase& c, Call&& call) {
  std::vector<Char> buffer(c.buffer > 0 ? c.buffer : 1, Char('#'));
  DWORD size = c.buffer >= 0 ? static_cast<DWORD>(c.buffer) : 0;
  ::SetLastError(kMarker);
  const BOOL result =
      call(c.url, c.buffer >= 0 ? buffer.data() : nullptr, c.with_size ? &size : nullptr);
  const DWORD error = ::GetLastError();
  std::string line = std::to_string(result) + " size " +
                     (c.with_size ? std::to_string(size) : std::string("-")) + " error " +
                     std::to_string(error);
  if (result && c.buffer > 0) {
    std::string text;
    for (const Char ch : buffer) {
      if (ch == 0) break;
      text.push_back(static_cast<char>(ch));
    }
    line += " '" + text + "'";
    // Every character after the terminator, up to the given size, is zero.
    for (std::size_t i = text.size(); i < buffer.size(); ++i) {
      if (buffer[i] != 0) line += " (byte " + std::to_string(i) + " not zeroed)";
    }
  }
  return line;
}

TEST(CookieBridgeTest, GettersAnswerFromTheBrowsersJarWithWinInetsSizeProtocol) {
  SetJar("http://cookie.test/", {"a=1", "bb=22"});
  for (const GetterCase& c : kGetterCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RunGetter<char>(c,
                              [](const char* url, char* buffer, DWORD* size) {
                                return ::InternetGetCookieExA(url, nullptr, buffer, size, 0,
                                                              nullptr);
                              }),
              c.expected)
        << "8-bit form";
    EXPECT_EQ(RunGetter<wchar_t>(c,
                                 [](const char* url, wchar_t* buffer, DWORD* size) {
                                   const std::wstring wide =
                                       url ? std::wstring(url, url + std::strlen(url))
                                           : std::wstring();
                                   return ::InternetGetCookieExW(url ? wide.c_str() : nullptr,
                                                                 nullptr, buffer, size, 0, nullptr);
                                 }),
              c.expected)
        << "wide form";
  }
}

TEST(CookieBridgeTest, SettersSendScriptCookiesToTheBrowserAndRefuseCallsWithoutUrlOrData) {
  SetJar("http://set.test/", {});
  static_cast<void>(Browser().TakeCookies());
  const auto run = [](auto call) {
    ::SetLastError(kMarker);
    const auto result = call();
    return std::to_string(result) + " error " + std::to_string(::GetLastError());
  };
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"InternetSetCookieW",
       run([] { return ::InternetSetCookieW(L"http://set.test/", nullptr, L"w=1"); })},
      {"InternetSetCookieExW",
       run([] { return ::InternetSetCookieExW(L"http://set.test/", nullptr, L"wx=2", 0, 0); })},
      {"InternetSetCookieA",
       run([] { return ::InternetSetCookieA("http://set.test/", nullptr, "a=3"); })},
      {"InternetSetCookieExA",
       run([] { return ::InternetSetCookieExA("http://set.test/", nullptr, "ax=4", 0, 0); })},
      {"W without URL", run([] { return ::InternetSetCookieW(nullptr, nullptr, L"x=1"); })},
      {"W without data",
       run([] { return ::InternetSetCookieW(L"http://set.test/", nullptr, nullptr); })},
      {"ExW without URL",
       run([] { return ::InternetSetCookieExW(nullptr, nullptr, L"x=1", 0, 0); })},
      {"A without URL", run([] { return ::InternetSetCookieA(nullptr, nullptr, "x=1"); })},
      {"ExA without data",
       run([] { return ::InternetSetCookieExA("http://set.test/", nullptr, nullptr, 0, 0); })},
      {"W, data outside the code page",
       run([] { return ::InternetSetCookieW(L"http://set.test/", nullptr, L"u=\u4e00\u4e8c"); })},
  };
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"InternetSetCookieW", "1 error 57005"}, {"InternetSetCookieExW", "1 error 57005"},
      {"InternetSetCookieA", "1 error 57005"}, {"InternetSetCookieExA", "1 error 57005"},
      {"W without URL", "0 error 87"},         {"W without data", "0 error 87"},
      {"ExW without URL", "0 error 87"},       {"A without URL", "0 error 87"},
      {"ExA without data", "0 error 87"},      {"W, data outside the code page", "0 error 87"},
  };
  EXPECT_EQ(rows, expected);

  ASSERT_TRUE(Browser().WaitForCookies(4));
  const std::vector<ReceivedCookie> received = Browser().TakeCookies();
  std::vector<std::string> lines;
  for (const ReceivedCookie& cookie : received) {
    lines.push_back(cookie.url + " " + (cookie.from_network ? "network " : "script ") +
                    cookie.line);
  }
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "http://set.test/ script w=1", "http://set.test/ script wx=2",
                       "http://set.test/ script a=3", "http://set.test/ script ax=4"}));
  EXPECT_EQ(JarFor("http://set.test/"), "w=1; wx=2; a=3; ax=4");
}

// The browser misbehaving: every answer is well formed, or the getter's failure.
TEST(CookieBridgeTest, AFaultyBrowserGivesWellFormedAnswers) {
  SetJar("http://cookie.test/", {"a=1"});
  struct Case {
    const char* name;
    CookieAnswer answer;
    const char* expected;  // the no-buffer query
  };
  const Case cases[] = {
      {"empty line", CookieAnswer::kEmpty, "0 size 0 error 259"},
      {"reply error", CookieAnswer::kReplyError, "0 size 0 error 259"},
      {"2 MiB line", CookieAnswer::kHuge, "1 size 2097158 error 57005"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Browser().AnswerCookies(c.answer);
    DWORD size = 0;
    ::SetLastError(kMarker);
    const BOOL result =
        ::InternetGetCookieExA("http://cookie.test/", nullptr, nullptr, &size, 0, nullptr);
    const DWORD error = ::GetLastError();
    EXPECT_EQ(std::to_string(result) + " size " + std::to_string(size) + " error " +
                  std::to_string(error),
              c.expected);
  }
  // A 2 MiB line in a request header: over the limit, the request goes without cookies.
  Browser().AnswerCookies(CookieAnswer::kHuge);
  Request request;
  request.flags |= INTERNET_FLAG_NO_COOKIES;
  request.before_send = [](HINTERNET http) {
    interception::replacement::StatusWrapperA(http, 1, INTERNET_STATUS_COOKIE_SENT, nullptr, 0);
  };
  const std::string echo = Fetch(request);
  ASSERT_FALSE(echo.empty());
  EXPECT_EQ(EchoedHeader(echo, "Cookie"), "");
  Browser().AnswerCookies(CookieAnswer::kModel);
}

// Status 321 never comes from this runtime's WinINet, so the report is driven by hand on a real
// response with three Set-Cookie headers.
TEST(CookieBridgeTest, EachSetCookieOfAResponseReachesTheBrowserInHeaderOrder) {
  SetJar("http://127.0.0.1/", {});
  static_cast<void>(Browser().TakeCookies());
  Request request;
  request.path = "/three_cookies.html";
  // WinINet's own store keeps out of it: the placeholder test needs it empty for this host.
  request.flags |= INTERNET_FLAG_NO_COOKIES;
  request.after_response = [](HINTERNET http) {
    interception::replacement::StatusWrapperA(http, 1, INTERNET_STATUS_COOKIE_RECEIVED, nullptr, 0);
  };
  ASSERT_FALSE(Fetch(request).empty());
  ASSERT_TRUE(Browser().WaitForCookies(3));
  std::vector<std::string> lines;
  for (const ReceivedCookie& cookie : Browser().TakeCookies()) {
    lines.push_back(cookie.url.substr(cookie.url.rfind('/')) + " " +
                    (cookie.from_network ? "network " : "script ") + cookie.line);
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"/three_cookies.html network first=1; path=/",
                                             "/three_cookies.html network second=2; path=/",
                                             "/three_cookies.html network third=3; path=/"}));
  EXPECT_EQ(JarFor("http://127.0.0.1/"), "first=1; second=2; third=3");
}

// Status 320 never comes either: the rewrite is driven by hand on requests that keep WinINet's own
// cookies out (which would otherwise overwrite the header), so the server sees what it wrote.
TEST(CookieBridgeTest, TheCookieHeaderIsTheBrowsersWhateverItsLength) {
  struct Case {
    const char* name;
    std::vector<std::string> jar;
    std::string expected;
  };
  const std::string long_value(3000, 'v');
  const Case cases[] = {
      {"short line", {"s=1", "t=2"}, "s=1; t=2"},
      {"a line over 2072 bytes, through the heap buffer",
       {"long=" + long_value},
       "long=" + long_value},
      {"no cookies: the engine's header is removed", {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetJar("http://127.0.0.1/", c.jar);
    Request request;
    request.flags |= INTERNET_FLAG_NO_COOKIES;
    request.extra_headers = "Cookie: engine=own\r\n";
    request.before_send = [](HINTERNET http) {
      interception::replacement::StatusWrapperA(http, 1, INTERNET_STATUS_COOKIE_SENT, nullptr, 0);
    };
    const std::string echo = Fetch(request);
    ASSERT_FALSE(echo.empty());
    EXPECT_EQ(EchoedHeader(echo, "Cookie"), c.expected);
  }
}

// Status 10 does come, on a new connection: the wrapper, registered as a callback, plants the
// placeholder in the engine's own store and puts the browser's cookies into the request. "127.1"
// is 127.0.0.1 to the browser's URLs and a host of its own to WinINet: no connection of the other
// tests and nothing in the engine's store.
TEST(CookieBridgeTest, TheFirstRequestToAHostCarriesTheBrowsersCookiesAndLeavesThePlaceholder) {
  SetJar("http://127.0.0.1/", {"jar=1"});
  Request request;
  request.host = "127.1";
  request.callback = &interception::replacement::StatusWrapperA;
  const std::string echo = Fetch(request);
  ASSERT_FALSE(echo.empty());
  EXPECT_EQ(EchoedHeader(echo, "Cookie"), "jar=1");

  // The engine's own store, asked through the real function.
  char store[256] = {};
  DWORD size = sizeof(store);
  {
    interception::RealCallScope real_calls;
    ASSERT_TRUE(interception::Real().internet_get_cookie_ex_a("http://127.1/", nullptr, store,
                                                              &size, 0, nullptr));
  }
  EXPECT_EQ(std::string(store), "varlowen_client_none=none");
}

// The path this runtime's engine takes: urlmon opens its Internet handle (the product token goes
// into the agent) and registers a wide status callback (wrapped), and the request to a host new
// to the engine's store carries the jar's cookies.
TEST(CookieBridgeTest, UrlmonsRequestsCarryTheBrowsersCookiesAndTheProductToken) {
  SetJar("http://localhost/", {"via=urlmon", "second=2"});
  const std::wstring url = L"http://localhost:" + std::to_wstring(ServerPort()) + L"/echo?urlmon";
  base::win::ComPtr<IStream> stream;
  ASSERT_EQ(::URLOpenBlockingStreamW(nullptr, url.c_str(), stream.Put(), 0, nullptr), S_OK);
  std::string echo;
  char chunk[4096];
  ULONG read = 0;
  while (SUCCEEDED(stream->Read(chunk, sizeof(chunk), &read)) && read > 0) {
    echo.append(chunk, read);
  }
  EXPECT_EQ(EchoedHeader(echo, "Cookie"), "via=urlmon; second=2");
  const std::string agent = EchoedHeader(echo, "User-Agent");
  EXPECT_NE(agent.find("; Varlowen)"), std::string::npos) << agent;
}

void CALLBACK UrlmonCallback(HINTERNET, DWORD_PTR, DWORD, LPVOID, DWORD) {}
void CALLBACK OtherCallback(HINTERNET, DWORD_PTR, DWORD, LPVOID, DWORD) {}

// urlmon's callbacks are wrapped, its unregistering (null) passes through and keeps the saved
// callback, other callers' callbacks pass unchanged, and the wrapper is never handed out.
TEST(CookieBridgeTest, UrlmonsStatusCallbacksAreWrapped) {
  using interception::replacement::StatusForm;
  for (const StatusForm form : {StatusForm::kNarrow, StatusForm::kWide}) {
    SCOPED_TRACE(form == StatusForm::kWide ? "wide" : "8-bit");
    const INTERNET_STATUS_CALLBACK wrapper = form == StatusForm::kWide
                                                 ? &interception::replacement::StatusWrapperW
                                                 : &interception::replacement::StatusWrapperA;
    const INTERNET_STATUS_CALLBACK saved_before =
        interception::replacement::SavedStatusCallback(form);
    const auto name = [&](INTERNET_STATUS_CALLBACK callback) -> std::string {
      if (callback == nullptr) return "none";
      if (callback == wrapper) return "wrapper";
      if (callback == &UrlmonCallback) return "urlmon's";
      if (callback == &OtherCallback) return "other";
      return "earlier";
    };
    base::win::ScopedInternetHandle session(
        ::InternetOpenA("status-test", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0));
    ASSERT_TRUE(session);
    // What WinINet holds for the handle, read through the real function and put back.
    const auto held = [&] {
      interception::RealCallScope real_calls;
      const INTERNET_STATUS_CALLBACK current = ::InternetSetStatusCallbackA(session.Get(), nullptr);
      static_cast<void>(::InternetSetStatusCallbackA(session.Get(), current));
      return current;
    };
    struct Step {
      const char* name;
      INTERNET_STATUS_CALLBACK callback;
      bool from_urlmon;
      const char* expected;  // returned, held by WinINet, saved
    };
    const Step steps[] = {
        {"urlmon registers", &UrlmonCallback, true, "none / wrapper / urlmon's"},
        {"urlmon unregisters", nullptr, true, "urlmon's / none / urlmon's"},
        {"another caller registers", &OtherCallback, false, "none / other / urlmon's"},
        {"the wrapper itself", wrapper, true, "other / wrapper / urlmon's"},
        {"urlmon again", &UrlmonCallback, true, "urlmon's / wrapper / urlmon's"},
    };
    for (const Step& step : steps) {
      SCOPED_TRACE(step.name);
      const INTERNET_STATUS_CALLBACK returned = interception::replacement::RegisterStatusCallback(
          form, session.Get(), step.callback, step.from_urlmon);
      EXPECT_EQ(name(returned) + " / " + name(held()) + " / " +
                    name(interception::replacement::SavedStatusCallback(form)),
                step.expected);
    }
    // urlmon's own callback, if it registered one earlier, is what the wrapper calls again.
    if (saved_before != nullptr) {
      static_cast<void>(interception::replacement::RegisterStatusCallback(form, session.Get(),
                                                                          saved_before, true));
    }
  }
}

// Without a channel (before it exists, after the main loop, in the cache-removal mode) nothing is
// asked or sent: the getter fails without touching the last error or the buffer.
TEST(CookieBridgeTest, WithoutAChannelNothingIsAskedOrSent) {
  SetJar("http://cookie.test/", {"a=1"});
  static_cast<void>(Browser().TakeCookies());
  const int queries_before = Browser().cookie_queries();
  interception::SetBrowserGate(nullptr);
  char buffer[16] = "untouched";
  DWORD size = sizeof(buffer);
  ::SetLastError(kMarker);
  EXPECT_FALSE(::InternetGetCookieExA("http://cookie.test/", nullptr, buffer, &size, 0, nullptr));
  EXPECT_EQ(::GetLastError(), kMarker);
  EXPECT_STREQ(buffer, "untouched");
  EXPECT_TRUE(::InternetSetCookieA("http://cookie.test/", nullptr, "b=2"));
  ::SetLastError(kMarker);
  EXPECT_FALSE(::GetUrlCacheEntryInfoExW(L"Visited: a@http://cookie.test/", nullptr, nullptr,
                                         nullptr, nullptr, nullptr, 0));
  ASSERT_TRUE(Browser().Connect(*base::MessageLoop::current()));
  EXPECT_EQ(Browser().cookie_queries(), queries_before);
  EXPECT_TRUE(Browser().TakeCookies().empty());
  EXPECT_EQ(JarFor("http://cookie.test/"), "a=1");
}

// Cookie and history entries stay out of the cache; while the browser asks, new entries are
// dropped.
TEST(CookieBridgeTest, CacheEntryFilters) {
  const auto exists = [](const char* url) {
    DWORD size = 0;
    ::GetUrlCacheEntryInfoA(url, nullptr, &size);
    return ::GetLastError() == ERROR_INSUFFICIENT_BUFFER;
  };
  struct Case {
    const char* name;
    const char* url;
    DWORD type;
    bool discard;
    const char* expected;  // "result, stored or not"
  };
  const Case cases[] = {
      {"normal entry", "http://cache.test/normal", NORMAL_CACHE_ENTRY, false, "1 stored"},
      {"cookie entry", "Cookie:user@cache.test/", COOKIE_CACHE_ENTRY, false, "1 not stored"},
      {"history entry", "Visited: user@http://cache.test/", URLHISTORY_CACHE_ENTRY, false,
       "0 not stored"},
      {"discarded", "http://cache.test/discarded", NORMAL_CACHE_ENTRY, true, "0 not stored"},
  };
  for (const bool wide : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (wide ? " (wide)" : " (8-bit)"));
      const std::string url = std::string(c.url) + (wide ? "w" : "a");
      const std::wstring wide_url(url.begin(), url.end());
      ::DeleteUrlCacheEntryA(url.c_str());
      process_globals::SetDiscardCache(c.discard);
      FILETIME none{};
      BOOL result;
      if (wide) {
        wchar_t file[MAX_PATH] = L"#";
        static_cast<void>(::CreateUrlCacheEntryW(wide_url.c_str(), 0, L"txt", file, 0));
        result = ::CommitUrlCacheEntryW(wide_url.c_str(), file[0] ? file : nullptr, none, none,
                                        c.type, nullptr, 0, nullptr, nullptr);
      } else {
        char file[MAX_PATH] = "#";
        static_cast<void>(::CreateUrlCacheEntryA(url.c_str(), 0, "txt", file, 0));
        result = ::CommitUrlCacheEntryA(url.c_str(), file[0] ? file : nullptr, none, none, c.type,
                                        nullptr, 0, nullptr, nullptr);
      }
      process_globals::SetDiscardCache(false);
      EXPECT_EQ(std::to_string(result) + (exists(url.c_str()) ? " stored" : " not stored"),
                c.expected);
      ::DeleteUrlCacheEntryA(url.c_str());
    }
  }
  // A "Cookie:" entry gets no file, and an empty name rather than whatever the buffer held.
  char file[MAX_PATH] = "stale";
  EXPECT_TRUE(::CreateUrlCacheEntryA("cookie:user@cache.test/", 0, "txt", file, 0));
  EXPECT_STREQ(file, "");
  wchar_t wide_file[MAX_PATH] = L"stale";
  EXPECT_TRUE(::CreateUrlCacheEntryW(L"Cookie:user@cache.test/", 0, L"txt", wide_file, 0));
  EXPECT_STREQ(wide_file, L"");
}

// No reply before the pipe closes: the query is released with the getter's failure. The channel is
// then gone; a new one is opened for the tests that follow.
TEST(CookieBridgeTest, NoReplyBeforeThePipeClosesReleasesTheQuery) {
  SetJar("http://cookie.test/", {"a=1"});
  Browser().AnswerCookies(CookieAnswer::kNever);
  DWORD size = 0;
  ::SetLastError(kMarker);
  BOOL result = TRUE;
  std::thread control_thread([&] {
    result = ::InternetGetCookieExA("http://cookie.test/", nullptr, nullptr, &size, 0, nullptr);
  });
  control_thread.join();
  EXPECT_FALSE(result);
  EXPECT_EQ(size, 0u);
  // A later query on the broken channel fails at once, the same way.
  EXPECT_FALSE(::InternetGetCookieExA("http://cookie.test/", nullptr, nullptr, &size, 0, nullptr));
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_ITEMS));
  ASSERT_TRUE(Browser().Connect(*base::MessageLoop::current()));
  EXPECT_TRUE(::InternetGetCookieExA("http://cookie.test/", nullptr, nullptr, &size, 0, nullptr));
  EXPECT_EQ(size, 4u);
}

}  // namespace
}  // namespace interception_test
