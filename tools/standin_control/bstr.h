// An owned BSTR.
#ifndef TESSEL_TOOLS_STANDIN_CONTROL_BSTR_H_
#define TESSEL_TOOLS_STANDIN_CONTROL_BSTR_H_

#include <oleauto.h>
#include <windows.h>

#include <string_view>
#include <utility>

#include "text.h"

namespace standin {

class Bstr {
 public:
  Bstr() noexcept = default;
  explicit Bstr(std::wstring_view text)
      : b_(::SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}
  explicit Bstr(std::u16string_view text) : Bstr(AsWide(text)) {}
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  Bstr(Bstr&& other) noexcept : b_(std::exchange(other.b_, nullptr)) {}
  Bstr& operator=(Bstr&& other) noexcept {
    Bstr(std::move(other)).Swap(*this);
    return *this;
  }
  ~Bstr() { ::SysFreeString(b_); }

  // Takes over a BSTR the caller owns.
  [[nodiscard]] static Bstr Adopt(BSTR b) noexcept {
    Bstr result;
    result.b_ = b;
    return result;
  }

  [[nodiscard]] BSTR Get() const noexcept { return b_; }
  [[nodiscard]] BSTR* Put() noexcept {
    ::SysFreeString(std::exchange(b_, nullptr));
    return &b_;
  }
  // Hands the string to the caller.
  [[nodiscard]] BSTR Release() noexcept { return std::exchange(b_, nullptr); }
  [[nodiscard]] std::wstring_view View() const noexcept {
    return b_ ? std::wstring_view(b_, ::SysStringLen(b_)) : std::wstring_view();
  }
  void Swap(Bstr& other) noexcept { std::swap(b_, other.b_); }

 private:
  BSTR b_ = nullptr;
};

// A new BSTR for an out parameter: E_POINTER for a null one, E_OUTOFMEMORY when allocation fails.
[[nodiscard]] inline HRESULT ReturnBstr(std::wstring_view text, BSTR* out) noexcept {
  if (!out) return E_POINTER;
  *out = ::SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  return *out ? S_OK : E_OUTOFMEMORY;
}
[[nodiscard]] inline HRESULT ReturnBstr(std::u16string_view text, BSTR* out) noexcept {
  return ReturnBstr(AsWide(text), out);
}

}  // namespace standin

#endif  // TESSEL_TOOLS_STANDIN_CONTROL_BSTR_H_
