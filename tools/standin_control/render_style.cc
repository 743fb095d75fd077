/*
 * Converts between IHTMLRenderStyle's COM argument types and the wide strings RenderStyle stores,
 * with one Keep and one Give per argument type.
 */
#include "render_style.h"

#include "bstr.h"
#include "variant.h"

namespace standin {

// A null BSTR becomes empty; SysStringLen keeps the full length, embedded nulls included.
HRESULT RenderStyle::Keep(std::wstring& field, BSTR value) {
  field = value ? std::wstring(value, ::SysStringLen(value)) : std::wstring();
  return S_OK;
}

HRESULT RenderStyle::Keep(std::wstring& field, const VARIANT& value) {
  if (const std::optional<std::wstring> text = VariantText(&value)) {
    field = *text;
    return S_OK;
  }
  if (const std::optional<long> number = VariantLong(&value)) {
    field = std::to_wstring(*number);
    return S_OK;
  }
  // Any other variant type clears the field; every path returns S_OK.
  field.clear();
  return S_OK;
}

HRESULT RenderStyle::Give(const std::wstring& field, BSTR* out) { return ReturnBstr(field, out); }

HRESULT RenderStyle::Give(const std::wstring& field, VARIANT* out) {
  if (!out) return E_POINTER;
  V_VT(out) = VT_BSTR;
  return ReturnBstr(field, &V_BSTR(out));
}

}  // namespace standin
