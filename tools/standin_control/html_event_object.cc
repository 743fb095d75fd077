/*
 * Serves event properties from a fixed list given at construction. GetIDsOfNames numbers the i-th
 * property 1000+i and "type" 999, and Invoke reads those ids back as strings or 32-bit numbers.
 * returnValue is a stored variant that scripts can set and read back.
 */
#include "html_event_object.h"
#include "base/win/scoped_bstr.h"

namespace standin {

using base::win::ReturnBstr;
namespace {

// Properties are numbered from here, in their order.
constexpr DISPID kFirstPropertyId = 1000;

}  // namespace

HtmlEventObject::~HtmlEventObject() = default;

HRESULT HtmlEventObject::GetTypeInfoCount(UINT* count) {
  if (!count) return E_POINTER;
  *count = 0;
  return S_OK;
}

HRESULT HtmlEventObject::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
  if (info) *info = nullptr;
  return E_NOTIMPL;
}

HRESULT HtmlEventObject::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
  if (!names || !ids || count == 0) return E_INVALIDARG;
  // Every slot starts as unknown; only the first name is ever resolved.
  for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
  if (!names[0]) return DISP_E_UNKNOWNNAME;
  for (size_t i = 0; i < properties_.size(); ++i) {
    if (_wcsicmp(names[0], properties_[i].name.c_str()) == 0) {
      ids[0] = kFirstPropertyId + static_cast<DISPID>(i);
      // Extra names would be named arguments, which aren't supported, so the first id is set but
      // the call still fails.
      return count == 1 ? S_OK : DISP_E_UNKNOWNNAME;
    }
  }
  // Properties are matched first and without regard to case, so a property named "type" hides the
  // built-in one.
  if (_wcsicmp(names[0], L"type") == 0) {
    ids[0] = kFirstPropertyId - 1;
    return S_OK;
  }
  return DISP_E_UNKNOWNNAME;
}

HRESULT HtmlEventObject::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS*, VARIANT* result,
                                EXCEPINFO*, UINT*) {
  // Property puts are refused; gets and method calls are both treated as reads.
  if (!(flags & (DISPATCH_PROPERTYGET | DISPATCH_METHOD))) return DISP_E_MEMBERNOTFOUND;
  if (id == kFirstPropertyId - 1) {
    if (!result) return S_OK;
    V_VT(result) = VT_BSTR;
    return ReturnBstr(type_, &V_BSTR(result));
  }
  const DISPID index = id - kFirstPropertyId;
  // An id outside the list, such as 1005 when there are three properties, is not a member.
  if (index < 0 || static_cast<size_t>(index) >= properties_.size()) return DISP_E_MEMBERNOTFOUND;
  if (!result) return S_OK;
  const Property& property = properties_[static_cast<size_t>(index)];
  if (property.is_number) {
    V_VT(result) = VT_I4;
    V_I4(result) = property.number;
    return S_OK;
  }
  V_VT(result) = VT_BSTR;
  return ReturnBstr(property.text, &V_BSTR(result));
}

HRESULT HtmlEventObject::get_type(BSTR* out) { return ReturnBstr(type_, out); }

HRESULT HtmlEventObject::put_returnValue(VARIANT value) {
  // Copies the caller's variant, which stays the caller's to free.
  return ::VariantCopy(return_value_.Get(), &value);
}

HRESULT HtmlEventObject::get_returnValue(VARIANT* out) {
  if (!out) return E_POINTER;
  ::VariantInit(out);
  return ::VariantCopy(out, return_value_.Get());
}

}  // namespace standin
