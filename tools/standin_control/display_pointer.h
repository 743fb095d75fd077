// IDisplayPointer: a position of the rendered page, made from a markup pointer.
#ifndef TESSEL_TOOLS_STANDIN_CONTROL_DISPLAY_POINTER_H_
#define TESSEL_TOOLS_STANDIN_CONTROL_DISPLAY_POINTER_H_

#include <mshtml.h>
#include <windows.h>

#include "com_class.h"
#include "com_ptr.h"
#include "com_stubs.h"
#include "guids.h"
#include "html_document.h"

namespace standin {

class DisplayPointer final : public ComClass<DisplayPointer, Stubs<IDisplayPointer>> {
 public:
  // Starts unpositioned at offset 0. With a null document, ScrollIntoView returns E_UNEXPECTED
  // until a markup pointer that has a document positions it.
  explicit DisplayPointer(ComPtr<HtmlDocument> document) : document_(std::move(document)) {}
  // Recovers the concrete object through the private IID that QueryOther answers; callers treat
  // null as a foreign or absent pointer.
  [[nodiscard]] static DisplayPointer* Unwrap(IUnknown* object) noexcept {
    return UnwrapAs<DisplayPointer, Stubs<IDisplayPointer>>(object, kIidStandinDisplayPointer);
  }

  [[nodiscard]] bool positioned() const noexcept { return positioned_; }
  [[nodiscard]] size_t position() const noexcept { return position_; }
  [[nodiscard]] HtmlDocument* document() const noexcept { return document_.Get(); }

  HRESULT STDMETHODCALLTYPE MoveToMarkupPointer(IMarkupPointer* pointer,
                                                IDisplayPointer* line_context) override;
  HRESULT STDMETHODCALLTYPE PositionMarkupPointer(IMarkupPointer* pointer) override;
  HRESULT STDMETHODCALLTYPE MoveToPointer(IDisplayPointer* other) override;
  HRESULT STDMETHODCALLTYPE IsPositioned(WINBOOL* out) override;
  HRESULT STDMETHODCALLTYPE Unposition() override;
  HRESULT STDMETHODCALLTYPE IsEqualTo(IDisplayPointer* other, WINBOOL* out) override;
  HRESULT STDMETHODCALLTYPE IsLeftOf(IDisplayPointer* other, WINBOOL* out) override;
  HRESULT STDMETHODCALLTYPE IsRightOf(IDisplayPointer* other, WINBOOL* out) override;
  HRESULT STDMETHODCALLTYPE ScrollIntoView() override;

 protected:
  // Answering the private IID with Identity() is what lets Unwrap find this object; any other IID
  // reaching here yields null.
  void* QueryOther(REFIID iid) noexcept override {
    return iid == kIidStandinDisplayPointer ? Identity() : nullptr;
  }

 private:
  ComPtr<HtmlDocument> document_;
  // The offset that RangeBox and the comparisons use. It keeps its last value after Unposition and
  // is 0 on a new pointer.
  size_t position_ = 0;
  bool positioned_ = false;
};

}  // namespace standin

#endif  // TESSEL_TOOLS_STANDIN_CONTROL_DISPLAY_POINTER_H_
