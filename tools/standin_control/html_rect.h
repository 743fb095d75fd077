// The rectangle getBoundingClientRect returns.
#ifndef TESSEL_TOOLS_STANDIN_CONTROL_HTML_RECT_H_
#define TESSEL_TOOLS_STANDIN_CONTROL_HTML_RECT_H_

#include <mshtml.h>
#include <windows.h>

#include <span>

#include "com_class.h"
#include "com_stubs.h"
#include "tools/standin_control/page/geometry.h"

namespace standin {

// Holds its own copy of a page rectangle, so later changes to the page do not reach an object a
// caller already holds.
class HtmlRect final : public DispatchClass<HtmlRect, Stubs<IHTMLRect>> {
 public:
  explicit HtmlRect(const page::Rect& rect) : rect_(rect) {}
  static std::span<const DispatchMember<HtmlRect>> DispatchMembers();

  // The getters return the stored edge, or E_POINTER when the out pointer is null.
  HRESULT STDMETHODCALLTYPE get_left(LONG* out) override { return Return(rect_.left, out); }
  HRESULT STDMETHODCALLTYPE get_top(LONG* out) override { return Return(rect_.top, out); }
  HRESULT STDMETHODCALLTYPE get_right(LONG* out) override { return Return(rect_.right, out); }
  HRESULT STDMETHODCALLTYPE get_bottom(LONG* out) override { return Return(rect_.bottom, out); }
  // The setters only change this copy; nothing is laid out again and the page is not told.
  HRESULT STDMETHODCALLTYPE put_left(LONG v) override { return Store(rect_.left, v); }
  HRESULT STDMETHODCALLTYPE put_top(LONG v) override { return Store(rect_.top, v); }
  HRESULT STDMETHODCALLTYPE put_right(LONG v) override { return Store(rect_.right, v); }
  HRESULT STDMETHODCALLTYPE put_bottom(LONG v) override { return Store(rect_.bottom, v); }
  // The dispatch table in the .cc file reads the edges through this accessor.
  [[nodiscard]] const page::Rect& rect() const noexcept { return rect_; }

 private:
  static HRESULT Return(int value, LONG* out) noexcept {
    if (!out) return E_POINTER;
    *out = value;
    return S_OK;
  }
  // Narrows the LONG back to the int field of page::Rect.
  static HRESULT Store(int& field, LONG value) noexcept {
    field = static_cast<int>(value);
    return S_OK;
  }
  page::Rect rect_;
};

}  // namespace standin

#endif  // TESSEL_TOOLS_STANDIN_CONTROL_HTML_RECT_H_
