// The user-agent replacements: the product token in the string urlmon hands out and in the agent
// of the Internet handles it opens; the second token in engine 8's User-Agent request header.
#include <urlmon.h>
#include <windows.h>
#include <wininet.h>

#include <cstring>
#include <optional>
#include <string>

#include "host/win/process_globals.h"
#include "interception/caller_module.h"
#include "interception/narrow_text.h"
#include "interception/product_token.h"
#include "interception/real_functions.h"
#include "interception/replacements.h"

namespace interception::replacement {
namespace {

constexpr DWORD kAgentBufferSize = 2084;
constexpr std::size_t kOpenAgentCapacity = 2084;

// The agent urlmon gives, with the token; nothing when the real function gives none or the rule
// does not apply.
std::optional<std::string> ExtendedUserAgent(DWORD option) {
  char agent[kAgentBufferSize] = {};
  // One less than the zero-filled buffer, so the last byte always stays a terminator.
  DWORD size = kAgentBufferSize - 1;
  const HRESULT result = Real().obtain_user_agent_string(option, agent, &size);
  if (FAILED(result) || agent[0] == 0) return std::nullopt;
  const std::optional<std::wstring> wide =
      FromAnsi(std::string_view(agent, ::strnlen(agent, kAgentBufferSize - 1)));
  if (!wide) return std::nullopt;
  // Nothing when the token rule does not apply or the result would pass the buffer's capacity.
  const std::optional<std::wstring> extended = AddProductToken(*wide, kAgentBufferSize - 1);
  if (!extended) return std::nullopt;
  return ToAnsi(extended->c_str());
}

}  // namespace

HRESULT WINAPI ObtainUserAgentString(DWORD option, LPSTR out, DWORD* size) {
  if (out != nullptr && size != nullptr) {
    try {
      if (const std::optional<std::string> agent = ExtendedUserAgent(option)) {
        // Counts the terminator: a 100-character agent needs 101, and a caller offering 80 gets
        // 101 back with E_OUTOFMEMORY.
        const DWORD needed = static_cast<DWORD>(agent->size() + 1);
        if (*size < needed) {
          // As the real function answers a short buffer: the size needed, nothing written.
          *size = needed;
          return E_OUTOFMEMORY;
        }
        std::memcpy(out, agent->c_str(), needed);
        *size = needed;
        return S_OK;
      }
    } catch (...) {
      // Out of memory: the real agent, unchanged.
    }
  }
  // Reached with a null buffer or size, when no extended agent was made, or after an exception.
  return Real().obtain_user_agent_string(option, out, size);
}

HINTERNET WINAPI InternetOpenA(LPCSTR agent, DWORD access_type, LPCSTR proxy, LPCSTR proxy_bypass,
                               DWORD flags) {
  // Taken on entry, so it names the code that called this replacement.
  const void* const caller = __builtin_return_address(0);
  std::optional<std::string> extended;
  // Only calls made from within urlmon are changed. Calls made while a RealCallScope is open, as
  // the one opened below is, pass the agent through as given.
  if (!RealCallScope::Active() && agent != nullptr && IsInsideUrlmon(caller)) {
    try {
      if (const std::optional<std::wstring> wide = FromAnsi(agent)) {
        if (const auto with_token = AddProductToken(*wide, kOpenAgentCapacity)) {
          extended = ToAnsi(with_token->c_str());
        }
      }
    } catch (...) {
      // On any exception the caller's agent is used unchanged.
      extended.reset();
    }
  }
  RealCallScope real_calls;
  return Real().internet_open_a(extended ? extended->c_str() : agent, access_type, proxy,
                                proxy_bypass, flags);
}

HINTERNET WINAPI InternetOpenW(LPCWSTR agent, DWORD access_type, LPCWSTR proxy,
                               LPCWSTR proxy_bypass, DWORD flags) {
  const void* const caller = __builtin_return_address(0);
  std::optional<std::wstring> extended;
  if (!RealCallScope::Active() && agent != nullptr && IsInsideUrlmon(caller)) {
    try {
      extended = AddProductToken(agent, kOpenAgentCapacity);
    } catch (...) {
      extended.reset();
    }
  }
  RealCallScope real_calls;
  return Real().internet_open_w(extended ? extended->c_str() : agent, access_type, proxy,
                                proxy_bypass, flags);
}

BOOL WINAPI HttpAddRequestHeadersA(HINTERNET handle, LPCSTR headers, DWORD length,
                                   DWORD modifiers) {
  if (RealCallScope::Active() || !process_globals::Engine8() || headers == nullptr) {
    return Real().http_add_request_headers_a(handle, headers, length, modifiers);
  }
  std::optional<std::string> extended;
  try {
    const std::size_t size =
        length == static_cast<DWORD>(-1) ? std::strlen(headers) : static_cast<std::size_t>(length);
    extended = AddHeaderProductToken(std::string_view(headers, size));
  } catch (...) {
    extended.reset();
  }
  // Headers the token rule does not touch go to the real function as given, with the caller's
  // length.
  if (!extended) return Real().http_add_request_headers_a(handle, headers, length, modifiers);
  // The length is given explicitly as that of the extended headers, because the caller's length no
  // longer fits them.
  return Real().http_add_request_headers_a(handle, extended->c_str(),
                                           static_cast<DWORD>(extended->size()), modifiers);
}

}  // namespace interception::replacement
