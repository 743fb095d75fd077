/*
 * Highlights a text range by converting it to markup pointers, then to display pointers, and
 * adding a segment with a render style built here. Any failed step returns null. The returned
 * segment is the handle for undoing the highlight, through RemoveHighlight with the same document.
 */
#include "embedding/win/highlight_range.h"

#include "base/win/scoped_bstr.h"

using base::win::ComPtr;
using base::win::ScopedBstr;

namespace {

// A VT_BSTR argument that owns its string.
class BstrArgument {
 public:
  explicit BstrArgument(const wchar_t* text) : text_(text) {
    V_VT(&value_) = VT_BSTR;
    V_BSTR(&value_) = text_.Get();
  }
  VARIANT& get() noexcept { return value_; }

 private:
  ScopedBstr text_;
  // Points at text_'s string without owning it; text_ frees the string, so also clearing value_
  // with VariantClear would free it twice.
  VARIANT value_;
};

}  // namespace

ComPtr<IHighlightSegment> HighlightRange(IHTMLTxtRange* range, IHTMLDocument2* document,
                                         const wchar_t* background, LONG priority) {
  if (!range || !document) return nullptr;
  const ComPtr<IHTMLDocument2> doc(document);
  const auto markup = doc.As<IMarkupServices>();
  if (!markup) return nullptr;
  ComPtr<IMarkupPointer> start;
  ComPtr<IMarkupPointer> end;
  // The markup pointers are placed on the range first because the display pointers are then moved
  // onto them.
  if (FAILED(markup->CreateMarkupPointer(start.Put())) || !start ||
      FAILED(markup->CreateMarkupPointer(end.Put())) || !end ||
      FAILED(markup->MovePointersToRange(range, start.Get(), end.Get()))) {
    return nullptr;
  }
  const auto rendering = doc.As<IHighlightRenderingServices>();
  const auto display = doc.As<IDisplayServices>();
  if (!rendering || !display) return nullptr;
  ComPtr<IDisplayPointer> display_start;
  ComPtr<IDisplayPointer> display_end;
  if (FAILED(display->CreateDisplayPointer(display_start.Put())) || !display_start ||
      FAILED(display->CreateDisplayPointer(display_end.Put())) || !display_end ||
      FAILED(display_start->MoveToMarkupPointer(start.Get(), nullptr)) ||
      FAILED(display_end->MoveToMarkupPointer(end.Get(), nullptr))) {
    return nullptr;
  }
  const auto document4 = doc.As<IHTMLDocument4>();
  if (!document4) return nullptr;
  ComPtr<IHTMLRenderStyle> style;
  if (FAILED(document4->createRenderStyle(nullptr, style.Put())) || !style) return nullptr;
  // Style values that do not take are left at the engine's defaults.
  const ScopedBstr no(L"false");
  static_cast<void>(style->put_defaultTextSelection(no.Get()));
  static_cast<void>(style->put_renderingPriority(priority));
  const ScopedBstr none(L"none");
  static_cast<void>(style->put_textDecoration(none.Get()));
  BstrArgument black(L"#000000");
  static_cast<void>(style->put_textColor(black.get()));
  // A null background leaves the background colour unset, so only the black text colour and the
  // removed decoration apply.
  if (background) {
    BstrArgument colour(background);
    static_cast<void>(style->put_textBackgroundColor(colour.get()));
  }
  ComPtr<IHighlightSegment> segment;
  if (FAILED(rendering->AddSegment(display_start.Get(), display_end.Get(), style.Get(),
                                   segment.Put()))) {
    return nullptr;
  }
  return segment;
}

void RemoveHighlight(IHTMLDocument2* document, IHighlightSegment* segment) {
  if (!document || !segment) return;
  // Does nothing when either argument is null or the document gives no highlight rendering
  // service; a failed removal is ignored.
  if (const auto rendering = ComPtr<IHTMLDocument2>(document).As<IHighlightRenderingServices>()) {
    static_cast<void>(rendering->RemoveSegment(segment));
  }
}
