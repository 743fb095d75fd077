// The pointers through which the replacements reach the functions they replace. Each holds the
// imported address until the installer's commit, and afterwards the trampoline that behaves as the
// unpatched function. The installer looks the shell's folder functions up again in shell32.dll.
#ifndef TESSEL_INTERCEPTION_REAL_FUNCTIONS_H_
#define TESSEL_INTERCEPTION_REAL_FUNCTIONS_H_

#include <shlobj.h>
#include <urlmon.h>
#include <windows.h>
#include <wininet.h>

namespace interception {

// One pointer to a real function, typed for calls and kept as a data pointer for the attach.
template <class Function>
class RealFunction {
 public:
  explicit RealFunction(Function imported) noexcept : address_(reinterpret_cast<void*>(imported)) {}

  template <class... Args>
  auto operator()(Args... args) const {
    return reinterpret_cast<Function>(address_)(args...);
  }
  [[nodiscard]] Function get() const noexcept { return reinterpret_cast<Function>(address_); }
  // What the interception library's attach takes: the address of the pointer.
  [[nodiscard]] void** slot() noexcept { return &address_; }
  void Set(void* address) noexcept { address_ = address; }

 private:
  void* address_;
};

struct RealFunctions {
  RealFunction<decltype(&::InternetSetCookieW)> internet_set_cookie_w{&::InternetSetCookieW};
  RealFunction<decltype(&::InternetSetCookieExW)> internet_set_cookie_ex_w{&::InternetSetCookieExW};
  RealFunction<decltype(&::InternetSetCookieA)> internet_set_cookie_a{&::InternetSetCookieA};
  RealFunction<decltype(&::InternetSetCookieExA)> internet_set_cookie_ex_a{&::InternetSetCookieExA};
  RealFunction<decltype(&::InternetGetCookieExA)> internet_get_cookie_ex_a{&::InternetGetCookieExA};
  RealFunction<decltype(&::InternetSetStatusCallbackA)> internet_set_status_callback_a{
      &::InternetSetStatusCallbackA};
  RealFunction<decltype(&::CreateUrlCacheEntryA)> create_url_cache_entry_a{&::CreateUrlCacheEntryA};
  RealFunction<decltype(&::CommitUrlCacheEntryA)> commit_url_cache_entry_a{&::CommitUrlCacheEntryA};
  RealFunction<decltype(&::ObtainUserAgentString)> obtain_user_agent_string{
      &::ObtainUserAgentString};
  RealFunction<decltype(&::InternetOpenA)> internet_open_a{&::InternetOpenA};
  RealFunction<decltype(&::InternetOpenW)> internet_open_w{&::InternetOpenW};
  RealFunction<decltype(&::HttpAddRequestHeadersA)> http_add_request_headers_a{
      &::HttpAddRequestHeadersA};
  RealFunction<decltype(&::GetUrlCacheEntryInfoExW)> get_url_cache_entry_info_ex_w{
      &::GetUrlCacheEntryInfoExW};
  RealFunction<decltype(&::SetWindowPos)> set_window_pos{&::SetWindowPos};
  RealFunction<decltype(&::SHGetFolderPathA)> sh_get_folder_path_a{&::SHGetFolderPathA};
  RealFunction<decltype(&::SHGetFolderPathW)> sh_get_folder_path_w{&::SHGetFolderPathW};
  // The wide forms this runtime's engine calls instead of the 8-bit ones.
  RealFunction<decltype(&::InternetSetStatusCallbackW)> internet_set_status_callback_w{
      &::InternetSetStatusCallbackW};
  RealFunction<decltype(&::CreateUrlCacheEntryW)> create_url_cache_entry_w{&::CreateUrlCacheEntryW};
  RealFunction<decltype(&::CommitUrlCacheEntryW)> commit_url_cache_entry_w{&::CommitUrlCacheEntryW};
  RealFunction<decltype(&::InternetGetCookieExW)> internet_get_cookie_ex_w{&::InternetGetCookieExW};
};

// The process's one set, created on first use and never destroyed (replacements run until the
// process ends).
[[nodiscard]] RealFunctions& Real() noexcept;

// While one of these lives on a thread, the replacements of that thread pass every call straight
// to the real function. The replacements hold one around their own calls into the runtime, whose
// 8-bit functions may call the intercepted wide ones: the placeholder cookie, for one, must land
// in the engine's own store and not travel to the browser.
class RealCallScope {
 public:
  RealCallScope() noexcept;
  RealCallScope(const RealCallScope&) = delete;
  RealCallScope& operator=(const RealCallScope&) = delete;
  ~RealCallScope();

  // Whether the calling thread is inside one.
  [[nodiscard]] static bool Active() noexcept;
};

}  // namespace interception

#endif  // TESSEL_INTERCEPTION_REAL_FUNCTIONS_H_
