// IHighlightSegment: one highlight the host added; the document keeps its range and style.
#ifndef TESSEL_TOOLS_STANDIN_CONTROL_HIGHLIGHT_SEGMENT_H_
#define TESSEL_TOOLS_STANDIN_CONTROL_HIGHLIGHT_SEGMENT_H_

#include <mshtml.h>
#include <windows.h>

#include "com_class.h"
#include "com_ptr.h"
#include "com_stubs.h"
#include "guids.h"
#include "html_document.h"

namespace standin {

// Holds only the document and an id, and each call looks the id up in the document's list, so
// after the record is erased, calls find no match instead of reading freed data.
class HighlightSegment final : public ComClass<HighlightSegment, Stubs<IHighlightSegment>> {
 public:
  HighlightSegment(ComPtr<HtmlDocument> document, int id)
      : document_(std::move(document)), id_(id) {}
  // Gives null for any object that does not answer kIidStandinSegment, which only QueryOther below
  // grants.
  [[nodiscard]] static HighlightSegment* Unwrap(IUnknown* object) noexcept {
    return UnwrapAs<HighlightSegment, Stubs<IHighlightSegment>>(object, kIidStandinSegment);
  }
  [[nodiscard]] int id() const noexcept { return id_; }
  [[nodiscard]] HtmlDocument* document() const noexcept { return document_.Get(); }

  HRESULT STDMETHODCALLTYPE GetPointers(IMarkupPointer* start, IMarkupPointer* end) override;

 protected:
  void* QueryOther(REFIID iid) noexcept override {
    return iid == kIidStandinSegment ? Identity() : nullptr;
  }

 private:
  // A counted reference: the segment keeps its document alive, while the document's record points
  // back to the segment uncounted.
  ComPtr<HtmlDocument> document_;
  int id_;
};

}  // namespace standin

#endif  // TESSEL_TOOLS_STANDIN_CONTROL_HIGHLIGHT_SEGMENT_H_
