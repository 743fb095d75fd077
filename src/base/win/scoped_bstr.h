// An owned BSTR: freed on destruction, handed out by Release.
#ifndef TESSEL_BASE_WIN_SCOPED_BSTR_H_
#define TESSEL_BASE_WIN_SCOPED_BSTR_H_

#include <windows.h>
// After windows.h, which it needs.
#include <oleauto.h>

#include <string_view>
#include <utility>

#include "base/win/wide.h"

namespace base::win {

class ScopedBstr {
 public:
  ScopedBstr() noexcept = default;
  // Allocation failure leaves it empty (Get() null).
  explicit ScopedBstr(std::wstring_view text) noexcept
      : b_(::SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}
  explicit ScopedBstr(std::u16string_view text) noexcept : ScopedBstr(AsWide(text)) {}
  ScopedBstr(const ScopedBstr&) = delete;
  ScopedBstr& operator=(const ScopedBstr&) = delete;
  ScopedBstr(ScopedBstr&& other) noexcept : b_(std::exchange(other.b_, nullptr)) {}
  ScopedBstr& operator=(ScopedBstr&& other) noexcept {
    ScopedBstr(std::move(other)).Swap(*this);
    return *this;
  }
  ~ScopedBstr() { ::SysFreeString(b_); }

  // Takes over a BSTR the caller owns (an out parameter of the control).
  [[nodiscard]] static ScopedBstr Adopt(BSTR b) noexcept {
    ScopedBstr result;
    result.b_ = b;
    return result;
  }

  [[nodiscard]] BSTR Get() const noexcept { return b_; }
  // For out parameters: frees what is held first.
  [[nodiscard]] BSTR* Put() noexcept {
    ::SysFreeString(std::exchange(b_, nullptr));
    return &b_;
  }
  // Hands the string to the caller.
  [[nodiscard]] BSTR Release() noexcept { return std::exchange(b_, nullptr); }
  // The text up to the BSTR's length (embedded NULs included); empty for a null BSTR.
  [[nodiscard]] std::wstring_view View() const noexcept {
    return b_ ? std::wstring_view(b_, ::SysStringLen(b_)) : std::wstring_view();
  }
  void Swap(ScopedBstr& other) noexcept { std::swap(b_, other.b_); }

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

}  // namespace base::win

#endif  // TESSEL_BASE_WIN_SCOPED_BSTR_H_
