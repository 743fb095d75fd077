// An owned VARIANT, cleared on destruction, and readers for the argument shapes COM hands in.
#ifndef TESSEL_BASE_WIN_SCOPED_VARIANT_H_
#define TESSEL_BASE_WIN_SCOPED_VARIANT_H_

#include <windows.h>
// After windows.h, which it needs.
#include <oleauto.h>

#include <optional>
#include <string>
#include <utility>

namespace base::win {

class ScopedVariant {
 public:
  ScopedVariant() noexcept { ::VariantInit(&v_); }
  ScopedVariant(const ScopedVariant&) = delete;
  ScopedVariant& operator=(const ScopedVariant&) = delete;
  ScopedVariant(ScopedVariant&& other) noexcept : v_(other.v_) { ::VariantInit(&other.v_); }
  ScopedVariant& operator=(ScopedVariant&& other) noexcept {
    if (this != &other) {
      ::VariantClear(&v_);
      v_ = other.v_;
      ::VariantInit(&other.v_);
    }
    return *this;
  }
  ~ScopedVariant() { ::VariantClear(&v_); }

  [[nodiscard]] VARIANT* Get() noexcept { return &v_; }
  [[nodiscard]] const VARIANT* Get() const noexcept { return &v_; }
  [[nodiscard]] const VARIANT& operator*() const noexcept { return v_; }
  [[nodiscard]] VARTYPE Type() const noexcept { return V_VT(&v_); }
  // For out parameters: clears what is held first.
  [[nodiscard]] VARIANT* Put() noexcept {
    ::VariantClear(&v_);
    return &v_;
  }
  // Hands the value to an out parameter; this one is left empty. A null out frees the value.
  void MoveTo(VARIANT* out) noexcept {
    if (out) {
      *out = v_;
    } else {
      ::VariantClear(&v_);
    }
    ::VariantInit(&v_);
  }

 private:
  VARIANT v_;
};

// Follows VT_BYREF|VT_VARIANT indirections to the value.
[[nodiscard]] inline const VARIANT* Deref(const VARIANT* v) noexcept {
  while (v && V_VT(v) == (VT_BYREF | VT_VARIANT)) v = V_VARIANTREF(v);
  return v;
}

// The text of a VT_BSTR (or a reference to one); nullopt for anything else.
[[nodiscard]] inline std::optional<std::wstring> VariantText(const VARIANT* v) {
  v = Deref(v);
  if (!v) return std::nullopt;
  if (V_VT(v) == VT_BSTR) {
    return V_BSTR(v) ? std::wstring(V_BSTR(v), ::SysStringLen(V_BSTR(v))) : std::wstring();
  }
  if (V_VT(v) == (VT_BYREF | VT_BSTR) && V_BSTRREF(v)) {
    BSTR b = *V_BSTRREF(v);
    return b ? std::wstring(b, ::SysStringLen(b)) : std::wstring();
  }
  return std::nullopt;
}

// The variant's value as text: a string as it is, any other value converted in place
// (VariantChangeType); empty when it cannot be converted.
[[nodiscard]] inline std::wstring VariantAsText(VARIANT* v) {
  if (V_VT(v) != VT_BSTR && FAILED(::VariantChangeType(v, v, 0, VT_BSTR))) return {};
  return VariantText(v).value_or(std::wstring());
}

// A number from any integer variant (or a reference to one, or text that holds one).
[[nodiscard]] inline std::optional<long> VariantLong(const VARIANT* v) noexcept {
  v = Deref(v);
  if (!v || V_VT(v) == VT_EMPTY || V_VT(v) == VT_ERROR || V_VT(v) == VT_NULL) return std::nullopt;
  VARIANT copy;
  ::VariantInit(&copy);
  if (FAILED(::VariantChangeType(&copy, const_cast<VARIANT*>(v), 0, VT_I4))) return std::nullopt;
  return V_I4(&copy);
}

// Whether an optional argument was left out (VT_EMPTY, VT_ERROR with DISP_E_PARAMNOTFOUND).
[[nodiscard]] inline bool IsMissing(const VARIANT* v) noexcept {
  v = Deref(v);
  return !v || V_VT(v) == VT_EMPTY || V_VT(v) == VT_NULL ||
         (V_VT(v) == VT_ERROR && V_ERROR(v) == DISP_E_PARAMNOTFOUND);
}

}  // namespace base::win

#endif  // TESSEL_BASE_WIN_SCOPED_VARIANT_H_
