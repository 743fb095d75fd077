// IHTMLTxtRange over a document's text stream: a span [begin, end) of its characters.
// findText searches within a non-empty range, and from a collapsed one to the end of the
// document (forward: count > 0 and no flag 1) or to its start (backward); flag 2 matches whole
// words, flag 4 case.
#ifndef TESSEL_TOOLS_STANDIN_CONTROL_TEXT_RANGE_H_
#define TESSEL_TOOLS_STANDIN_CONTROL_TEXT_RANGE_H_

#include <mshtml.h>
#include <windows.h>

#include <span>

#include "com_class.h"
#include "com_ptr.h"
#include "com_stubs.h"
#include "guids.h"
#include "html_document.h"

namespace standin {

// Exposes IHTMLTxtRange through the project's dispatch base. Only the members listed by
// DispatchMembers can be reached by name, and methods not declared here are left to the Stubs
// base.
class TextRange final : public DispatchClass<TextRange, Stubs<IHTMLTxtRange>> {
 public:
  TextRange(ComPtr<HtmlDocument> document, size_t begin, size_t end);
  static std::span<const DispatchMember<TextRange>> DispatchMembers();
  // Recovers the TextRange behind an interface by asking for kIidStandinTextRange, which
  // QueryOther answers. Any other implementation gives null.
  [[nodiscard]] static TextRange* Unwrap(IUnknown* object) noexcept {
    return UnwrapAs<TextRange, Stubs<IHTMLTxtRange>>(object, kIidStandinTextRange);
  }

  // document_ keeps the document alive, so this reference stays valid for as long as the range
  // exists.
  [[nodiscard]] HtmlDocument& document() const noexcept { return *document_; }
  [[nodiscard]] size_t begin() const noexcept { return begin_; }
  [[nodiscard]] size_t end() const noexcept { return end_; }
  // Clamps both offsets to the text length and keeps begin <= end.
  void Set(size_t begin, size_t end) noexcept;
  [[nodiscard]] std::wstring Text() const;

  HRESULT STDMETHODCALLTYPE get_htmlText(BSTR* out) override;
  HRESULT STDMETHODCALLTYPE put_text(BSTR value) override;
  HRESULT STDMETHODCALLTYPE get_text(BSTR* out) override;
  HRESULT STDMETHODCALLTYPE parentElement(IHTMLElement** out) override;
  HRESULT STDMETHODCALLTYPE duplicate(IHTMLTxtRange** out) override;
  HRESULT STDMETHODCALLTYPE inRange(IHTMLTxtRange* other, VARIANT_BOOL* out) override;
  HRESULT STDMETHODCALLTYPE isEqual(IHTMLTxtRange* other, VARIANT_BOOL* out) override;
  HRESULT STDMETHODCALLTYPE scrollIntoView(VARIANT_BOOL start) override;
  HRESULT STDMETHODCALLTYPE collapse(VARIANT_BOOL start) override;
  HRESULT STDMETHODCALLTYPE expand(BSTR unit, VARIANT_BOOL* out) override;
  HRESULT STDMETHODCALLTYPE move(BSTR unit, LONG count, LONG* moved) override;
  HRESULT STDMETHODCALLTYPE moveStart(BSTR unit, LONG count, LONG* moved) override;
  HRESULT STDMETHODCALLTYPE moveEnd(BSTR unit, LONG count, LONG* moved) override;
  HRESULT STDMETHODCALLTYPE select() override;
  HRESULT STDMETHODCALLTYPE moveToElementText(IHTMLElement* element) override;
  HRESULT STDMETHODCALLTYPE setEndPoint(BSTR how, IHTMLTxtRange* other) override;
  HRESULT STDMETHODCALLTYPE compareEndPoints(BSTR how, IHTMLTxtRange* other, LONG* out) override;
  HRESULT STDMETHODCALLTYPE findText(BSTR text, LONG count, LONG flags,
                                     VARIANT_BOOL* found) override;
  HRESULT STDMETHODCALLTYPE getBookmark(BSTR* out) override;
  HRESULT STDMETHODCALLTYPE moveToBookmark(BSTR bookmark, VARIANT_BOOL* out) override;

 protected:
  // Answers the private range IID with the object's identity, which is how Unwrap tells ranges of
  // this class apart.
  void* QueryOther(REFIID iid) noexcept override;

 private:
  [[nodiscard]] size_t Length() const noexcept;
  // Moves position by up to count characters within the text and returns the signed distance
  // actually moved.
  LONG MoveBy(size_t& position, LONG count) const noexcept;

  ComPtr<HtmlDocument> document_;
  // Offsets in UTF-16 code units into the page text; begin_ <= end_ holds after each method.
  size_t begin_;
  size_t end_;
};

}  // namespace standin

#endif  // TESSEL_TOOLS_STANDIN_CONTROL_TEXT_RANGE_H_
