// Shared pieces of the interception bridge tests: the records the diagnostic log received, the
// loopback server, and requests made with WinINet directly.
#ifndef TESSEL_TESTS_INTERCEPTION_BRIDGE_SUPPORT_H_
#define TESSEL_TESTS_INTERCEPTION_BRIDGE_SUPPORT_H_

#include <windows.h>
#include <wininet.h>

#include <string>
#include <vector>

#include "hook/error.h"
#include "interception/interception_installer.h"

namespace interception_test {

// Every log record of the process since it started ("file(line): message").
[[nodiscard]] std::vector<std::string> LogRecords();

// What the program's installation gave, in table order.
[[nodiscard]] const std::vector<interception::InterceptionOutcome>& InstallationOutcomes();

// The loopback test server's port (TESSEL_HTTP_PORT); 0 when there is none.
[[nodiscard]] int ServerPort();

// How a request is made: its host ("127.0.0.1" or "localhost"), path, WinINet flags, headers
// added before sending, and a status callback context (0: WinINet calls no callback).
struct Request {
  std::string host = "127.0.0.1";
  std::string path = "/echo";
  DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE;
  std::string extra_headers;
  INTERNET_STATUS_CALLBACK callback = nullptr;
  // Called on the request handle after it is opened and before it is sent.
  void (*before_send)(HINTERNET request) = nullptr;
  // Called on the request handle after the response arrived.
  void (*after_response)(HINTERNET request) = nullptr;
};

// Sends the request on a new session and returns the response body (empty on failure).
[[nodiscard]] std::string Fetch(const Request& request);

// The value of a header in the JSON that the server's /echo returns ("" when absent).
[[nodiscard]] std::string EchoedHeader(const std::string& echo, const std::string& name);

}  // namespace interception_test

#endif  // TESSEL_TESTS_INTERCEPTION_BRIDGE_SUPPORT_H_
