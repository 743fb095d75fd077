// Small pieces for the DispatchMembers tables of the document objects.
#ifndef TESSEL_TOOLS_STANDIN_CONTROL_DISPATCH_HELPERS_H_
#define TESSEL_TOOLS_STANDIN_CONTROL_DISPATCH_HELPERS_H_

#include <oaidl.h>
#include <windows.h>

#include <string_view>

namespace standin {

// A property that can only be read.
[[nodiscard]] inline bool IsPropertyGet(WORD flags) noexcept {
  return (flags & DISPATCH_PROPERTYGET) != 0;
}

[[nodiscard]] inline HRESULT ReturnLongVariant(long value, VARIANT* result) noexcept {
  if (!result) return S_OK;
  V_VT(result) = VT_I4;
  V_I4(result) = value;
  return S_OK;
}

[[nodiscard]] inline HRESULT ReturnStringVariant(std::wstring_view value,
                                                 VARIANT* result) noexcept {
  if (!result) return S_OK;
  V_VT(result) = VT_BSTR;
  V_BSTR(result) = ::SysAllocStringLen(value.data(), static_cast<UINT>(value.size()));
  return V_BSTR(result) ? S_OK : E_OUTOFMEMORY;
}

// The argument at position index (0 = first), or null when it was not given.
[[nodiscard]] inline VARIANT* Argument(DISPPARAMS& params, UINT index) noexcept {
  if (index >= params.cArgs || !params.rgvarg) return nullptr;
  return &params.rgvarg[params.cArgs - 1 - index];
}

}  // namespace standin

#endif  // TESSEL_TOOLS_STANDIN_CONTROL_DISPATCH_HELPERS_H_
