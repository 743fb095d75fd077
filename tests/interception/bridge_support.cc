/*
 * A global gtest environment, registered during static initialisation, prepares the process before
 * any bridge test runs: it routes the log backend into an in-memory list, registers the container
 * window class, makes a UI message loop, installs the interceptions once while timing it, prints
 * each function's outcome and connects the simulated browser. The backend is set first, so records
 * logged during installation land in the list. Tests then read the captured records and outcomes,
 * and make WinINet requests to a loopback server whose port comes from the environment, reading
 * headers back from its echo.
 */
#include "tests/interception/bridge_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "base/logging.h"
#include "base/win/message_loop.h"
#include "base/win/scoped_internet_handle.h"
#include "embedding/win/x_wnd.h"
#include "tests/interception/simulated_browser.h"

namespace interception_test {
namespace {

// Guards g_log for Emit and LogRecords.
std::mutex g_log_lock;
// Allocated and never deleted, so both stay valid until the process ends, whatever the order of
// static destruction.
std::vector<std::string>* g_log = new std::vector<std::string>();
std::vector<interception::InterceptionOutcome>* g_outcomes =
    new std::vector<interception::InterceptionOutcome>();

// Emit is noexcept; any exception, such as a failed allocation, is swallowed and that one record
// lost.
void Emit(base::LogSeverity /*severity*/, std::string_view file, int line,
          std::string_view message) noexcept {
  try {
    std::lock_guard guard(g_log_lock);
    g_log->push_back(std::string(file) + "(" + std::to_string(line) + "): " + std::string(message));
  } catch (...) {
  }
}

// Installs the interceptions and connects the browser before the first test, as the program
// does at start-up; prints what became of each function.
class BridgeEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    base::LogBackend backend;
    backend.emit = &Emit;
    base::SetLogBackend(backend);
    XWnd::RegisterContainerClass();
    loop_ = std::make_unique<base::MessageLoop>(base::MessageLoop::Kind::kUi);
    // Only InstallInterceptions lies between the two counter readings, so the figure leaves out
    // the window class and the loop.
    LARGE_INTEGER frequency{}, start{}, end{};
    ::QueryPerformanceFrequency(&frequency);
    ::QueryPerformanceCounter(&start);
    *g_outcomes = interception::InstallInterceptions();
    ::QueryPerformanceCounter(&end);
    // A figure for the start-up budget, printed, never judged.
    std::printf("installation: %.2f ms\n", 1000.0 *
                                               static_cast<double>(end.QuadPart - start.QuadPart) /
                                               static_cast<double>(frequency.QuadPart));
    for (const auto& outcome : *g_outcomes) {
      // Names padded to 28 columns; a failure prints its error text instead of "installed".
      std::printf("%-28s %s\n", outcome.name,
                  outcome.error == hook::Error::kOk ? "installed" : hook::ErrorText(outcome.error));
    }
    // A failed connection fails the environment's set-up, and with it the test run.
    ASSERT_TRUE(Browser().Connect(*loop_));
  }

 private:
  // Owned by the environment, so the loop lives for every test.
  std::unique_ptr<base::MessageLoop> loop_;
};

// gtest takes ownership of the environment and runs its SetUp before the first test.
[[maybe_unused]] testing::Environment* const g_environment =
    testing::AddGlobalTestEnvironment(new BridgeEnvironment());

}  // namespace

std::vector<std::string> LogRecords() {
  std::lock_guard guard(g_log_lock);
  // Returns a copy, so callers read it without holding the lock.
  return *g_log;
}

const std::vector<interception::InterceptionOutcome>& InstallationOutcomes() { return *g_outcomes; }

int ServerPort() {
  const char* port = std::getenv("TESSEL_HTTP_PORT");
  // Unset gives 0; atoi also gives 0 for text that is not a number.
  return port != nullptr ? std::atoi(port) : 0;
}

// Each handle sits in a scoped wrapper and is closed on every return; any failed step returns an
// empty string, the same as an empty body.
std::string Fetch(const Request& request) {
  base::win::ScopedInternetHandle session(
      ::InternetOpenA("bridge-test", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0));
  if (!session) return {};
  if (request.callback != nullptr) {
    // Set on the session, from which the connection and request handles are made; those pass
    // context 1, so the callback is called for them.
    static_cast<void>(::InternetSetStatusCallbackA(session.Get(), request.callback));
  }
  base::win::ScopedInternetHandle connection(::InternetConnectA(
      session.Get(), request.host.c_str(), static_cast<INTERNET_PORT>(ServerPort()), nullptr,
      nullptr, INTERNET_SERVICE_HTTP, 0, 1));
  if (!connection) return {};
  base::win::ScopedInternetHandle http(::HttpOpenRequestA(
      connection.Get(), "GET", request.path.c_str(), nullptr, nullptr, nullptr, request.flags, 1));
  if (!http) return {};
  if (!request.extra_headers.empty()) {
    // A length of -1 tells WinINet the headers end at their terminating zero; ADD with REPLACE
    // adds a header or replaces one of that name.
    static_cast<void>(::HttpAddRequestHeadersA(http.Get(), request.extra_headers.c_str(),
                                               static_cast<DWORD>(-1),
                                               HTTP_ADDREQ_FLAG_ADD | HTTP_ADDREQ_FLAG_REPLACE));
  }
  if (request.before_send != nullptr) request.before_send(http.Get());
  if (!::HttpSendRequestA(http.Get(), nullptr, 0, nullptr, 0)) return {};
  if (request.after_response != nullptr) request.after_response(http.Get());
  std::string body;
  char chunk[4096];
  DWORD read = 0;
  // Reads until WinINet fails or reports 0 bytes, the end of the body.
  while (::InternetReadFile(http.Get(), chunk, sizeof(chunk), &read) && read > 0) {
    body.append(chunk, read);
  }
  return body;
}

std::string EchoedHeader(const std::string& echo, const std::string& name) {
  // The server writes each header as ["Name", "value"]; values here hold no quotes.
  const std::string key = "[\"" + name + "\", \"";
  const std::size_t at = echo.find(key);
  if (at == std::string::npos) return {};
  const std::size_t start = at + key.size();
  const std::size_t end = echo.find("\"]", start);
  return end == std::string::npos ? std::string() : echo.substr(start, end - start);
}

}  // namespace interception_test
