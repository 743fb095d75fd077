// Reading a page through the document model the way hosts do, for the stand-in's tests.
#ifndef TESSEL_TESTS_STANDIN_CONTROL_DOM_HELPERS_H_
#define TESSEL_TESTS_STANDIN_CONTROL_DOM_HELPERS_H_

#include <mshtml.h>
#include <windows.h>

#include <string>

#include "com_ptr.h"

namespace standin::test {

[[nodiscard]] ComPtr<IHTMLElement> ElementById(IHTMLDocument2* document, const wchar_t* id);
// The centre of an element's bounding client rectangle (the server window's client
// coordinates for the top-level document).
[[nodiscard]] POINT ElementCenter(IHTMLDocument2* document, const wchar_t* id);
[[nodiscard]] RECT BoundingRect(IHTMLElement* element);
[[nodiscard]] std::wstring Attribute(IHTMLElement* element, const wchar_t* name);
[[nodiscard]] std::wstring TagName(IHTMLElement* element);
[[nodiscard]] std::wstring DocumentUrl(IHTMLDocument2* document);
[[nodiscard]] ComPtr<IHTMLTxtRange> BodyRange(IHTMLDocument2* document);
// Posts a click (button down and up) to a window at a client point.
void PostClick(HWND window, POINT point, bool right_button = false);

}  // namespace standin::test

#endif  // TESSEL_TESTS_STANDIN_CONTROL_DOM_HELPERS_H_
