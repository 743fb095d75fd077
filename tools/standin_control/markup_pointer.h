// IMarkupPointer: a position in a document's text stream.
#ifndef TESSEL_TOOLS_STANDIN_CONTROL_MARKUP_POINTER_H_
#define TESSEL_TOOLS_STANDIN_CONTROL_MARKUP_POINTER_H_

#include <mshtml.h>
#include <windows.h>

#include "com_class.h"
#include "com_ptr.h"
#include "com_stubs.h"
#include "guids.h"
#include "html_document.h"

namespace standin {

// Wraps a document pointer and an offset; positioned_ tells whether the offset means anything.
class MarkupPointer final : public ComClass<MarkupPointer, Stubs<IMarkupPointer>> {
 public:
  explicit MarkupPointer(ComPtr<HtmlDocument> document) : document_(std::move(document)) {}
  // Recognises only objects that answer the private markup pointer IID, so pointers from other
  // implementations unwrap to null.
  [[nodiscard]] static MarkupPointer* Unwrap(IUnknown* object) noexcept {
    return UnwrapAs<MarkupPointer, Stubs<IMarkupPointer>>(object, kIidStandinMarkupPointer);
  }

  [[nodiscard]] bool positioned() const noexcept { return positioned_; }
  [[nodiscard]] size_t position() const noexcept { return position_; }
  [[nodiscard]] HtmlDocument* document() const noexcept { return document_.Get(); }
  // Placing the pointer always marks it as positioned, even at offset 0.
  void MoveTo(size_t position) noexcept {
    position_ = position;
    positioned_ = true;
  }

  HRESULT STDMETHODCALLTYPE OwningDoc(IHTMLDocument2** out) override;
  HRESULT STDMETHODCALLTYPE Gravity(POINTER_GRAVITY* out) override;
  HRESULT STDMETHODCALLTYPE SetGravity(POINTER_GRAVITY gravity) override;
  HRESULT STDMETHODCALLTYPE Cling(WINBOOL* out) override;
  HRESULT STDMETHODCALLTYPE SetCling(WINBOOL cling) override;
  HRESULT STDMETHODCALLTYPE Unposition() override;
  HRESULT STDMETHODCALLTYPE IsPositioned(WINBOOL* out) override;
  HRESULT STDMETHODCALLTYPE MoveAdjacentToElement(IHTMLElement* element,
                                                  ELEMENT_ADJACENCY where) override;
  HRESULT STDMETHODCALLTYPE MoveToPointer(IMarkupPointer* other) override;
  HRESULT STDMETHODCALLTYPE CurrentScope(IHTMLElement** out) override;
  HRESULT STDMETHODCALLTYPE IsLeftOf(IMarkupPointer* other, WINBOOL* out) override;
  HRESULT STDMETHODCALLTYPE IsLeftOfOrEqualTo(IMarkupPointer* other, WINBOOL* out) override;
  HRESULT STDMETHODCALLTYPE IsRightOf(IMarkupPointer* other, WINBOOL* out) override;
  HRESULT STDMETHODCALLTYPE IsRightOfOrEqualTo(IMarkupPointer* other, WINBOOL* out) override;
  HRESULT STDMETHODCALLTYPE IsEqualTo(IMarkupPointer* other, WINBOOL* out) override;

 protected:
  // Answering the private IID with the object's identity is what lets Unwrap find the object
  // behind an IMarkupPointer.
  void* QueryOther(REFIID iid) noexcept override {
    return iid == kIidStandinMarkupPointer ? Identity() : nullptr;
  }

 private:
  template <class Compare>
  HRESULT CompareWith(IMarkupPointer* other, WINBOOL* out, Compare compare) const;

  // Can be null; OwningDoc and CurrentScope check for that. MoveToPointer replaces it with the
  // other pointer's document.
  ComPtr<HtmlDocument> document_;
  // Meaningful only while positioned_ is true.
  size_t position_ = 0;
  bool positioned_ = false;
  // Only stored for Gravity and SetGravity; left gravity is the starting value.
  POINTER_GRAVITY gravity_ = POINTER_GRAVITY_Left;
  // Only stored for Cling and SetCling.
  bool cling_ = false;
};

}  // namespace standin

#endif  // TESSEL_TOOLS_STANDIN_CONTROL_MARKUP_POINTER_H_
