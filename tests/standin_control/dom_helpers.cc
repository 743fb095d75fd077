/*
 * Reads a page through the MSHTML interfaces the way a host would, for the tests. Each helper
 * returns an empty value (null pointer, zero rectangle, empty string) on null input or a failed
 * call, so tests assert on the result instead of on HRESULTs. ElementCenter builds on ElementById
 * and BoundingRect. BodyRange gives the text range that findText tests search. PostClick queues
 * mouse messages to a window.
 */
#include "dom_helpers.h"

#include "bstr.h"
#include "variant.h"

namespace standin::test {

// Returns null for a null document, one without IHTMLDocument3, or an unknown id. getElementById's
// HRESULT is ignored because the element then stays null.
ComPtr<IHTMLElement> ElementById(IHTMLDocument2* document, const wchar_t* id) {
  if (!document) return nullptr;
  ComPtr<IHTMLDocument3> document3;
  if (FAILED(document->QueryInterface(__uuidof(IHTMLDocument3), document3.PutVoid()))) {
    return nullptr;
  }
  Bstr name{std::wstring_view(id)};
  ComPtr<IHTMLElement> element;
  document3->getElementById(name.Get(), element.Put());
  return element;
}

// The rectangle is the element's bounding client rectangle; it is all zeros when the element is
// null or gives no rectangle.
RECT BoundingRect(IHTMLElement* element) {
  RECT rect{};
  ComPtr<IHTMLElement2> element2;
  if (!element || FAILED(element->QueryInterface(__uuidof(IHTMLElement2), element2.PutVoid()))) {
    return rect;
  }
  ComPtr<IHTMLRect> box;
  if (FAILED(element2->getBoundingClientRect(box.Put())) || !box) return rect;
  box->get_left(&rect.left);
  box->get_top(&rect.top);
  box->get_right(&rect.right);
  box->get_bottom(&rect.bottom);
  return rect;
}

// Integer midpoints: for example left 10 and right 51 give x = 30. A missing element gives (0, 0).
POINT ElementCenter(IHTMLDocument2* document, const wchar_t* id) {
  const RECT rect = BoundingRect(ElementById(document, id).Get());
  return POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

std::wstring Attribute(IHTMLElement* element, const wchar_t* name) {
  if (!element) return {};
  Bstr attribute{std::wstring_view(name)};
  ScopedVariant value;
  if (FAILED(element->getAttribute(attribute.Get(), 0, value.Get()))) return {};
  // An absent attribute and one whose value cannot be read as text both come back as an empty
  // string.
  return VariantText(value.Get()).value_or(L"");
}

std::wstring TagName(IHTMLElement* element) {
  Bstr tag;
  if (!element || FAILED(element->get_tagName(tag.Put()))) return {};
  return std::wstring(tag.View());
}

std::wstring DocumentUrl(IHTMLDocument2* document) {
  Bstr url;
  if (!document || FAILED(document->get_URL(url.Put()))) return {};
  return std::wstring(url.View());
}

ComPtr<IHTMLTxtRange> BodyRange(IHTMLDocument2* document) {
  ComPtr<IHTMLElement> body;
  if (!document || FAILED(document->get_body(body.Put())) || !body) return nullptr;
  const ComPtr<IHTMLBodyElement> body_element = body.As<IHTMLBodyElement>();
  ComPtr<IHTMLTxtRange> range;
  // The range is built only when the body answers IHTMLBodyElement; otherwise the result is null.
  if (!body_element || FAILED(body_element->createTextRange(range.Put()))) return nullptr;
  return range;
}

void PostClick(HWND window, POINT point, bool right_button) {
  // MAKELPARAM packs x into the low word and y into the high word. The messages are posted, so the
  // window handles them later on its own thread, in this order: move, down, up.
  const LPARAM where = MAKELPARAM(point.x, point.y);
  ::PostMessageW(window, WM_MOUSEMOVE, 0, where);
  ::PostMessageW(window, right_button ? WM_RBUTTONDOWN : WM_LBUTTONDOWN,
                 right_button ? MK_RBUTTON : MK_LBUTTON, where);
  ::PostMessageW(window, right_button ? WM_RBUTTONUP : WM_LBUTTONUP, 0, where);
}

}  // namespace standin::test
