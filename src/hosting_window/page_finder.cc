#include "hosting_window/page_finder.h"

#include <windows.h>

#include <optional>

#include "base/win/ordinal_text.h"
#include "base/win/scoped_bstr.h"
#include "embedding/win/highlight_range.h"
#include "embedding/win/page_documents.h"
#include "host/find_walk.h"

using base::win::ComPtr;

namespace {

ComPtr<IHTMLElement> ParentOf(IHTMLTxtRange* range) {
  ComPtr<IHTMLElement> element;
  if (FAILED(range->parentElement(element.Put()))) return nullptr;
  return element;
}

// The element's bounding client rectangle; nullopt when it has none.
std::optional<RECT> BoundsOf(IHTMLElement* element) {
  const auto element2 = ComPtr<IHTMLElement>(element).As<IHTMLElement2>();
  if (!element2) return std::nullopt;
  ComPtr<IHTMLRect> rect;
  if (FAILED(element2->getBoundingClientRect(rect.Put())) || !rect) return std::nullopt;
  RECT out{};
  if (FAILED(rect->get_left(&out.left)) || FAILED(rect->get_top(&out.top)) ||
      FAILED(rect->get_right(&out.right)) || FAILED(rect->get_bottom(&out.bottom))) {
    return std::nullopt;
  }
  return out;
}

// A match is shown only in an element that is rendered (a box of positive width).
bool ShownIn(IHTMLElement* element) {
  if (!element) return false;
  const std::optional<RECT> bounds = BoundsOf(element);
  return bounds && bounds->right - bounds->left > 0;
}

bool FindText(IHTMLTxtRange* range, BSTR text, bool forward) {
  VARIANT_BOOL found = VARIANT_FALSE;
  return SUCCEEDED(range->findText(text, forward ? 1 : -1, forward ? 0 : 1, &found)) &&
         found == VARIANT_TRUE;
}

}  // namespace

PageFinder::~PageFinder() {
  // The documents may be gone with the control: nothing is taken off them now.
  terms_.Forget();
}

PageFinder::Result PageFinder::Find(IDispatch* top_document, const std::wstring& text_in,
                                    bool forward) noexcept {
  Result result;
  try {
    const std::wstring text = text_in.substr(0, kMaxTextChars);
    const Documents documents = page_documents::List(top_document);
    const std::wstring terms[] = {text};
    terms_.HighlightTerms(documents, terms);

    // The whole text is compared: a search text is one search however long it is.
    if (!base::win::EqualsNoCase(text, last_text_)) Reset();
    // A range of a document the page no longer shows (it navigated): the search starts over. (Its
    // match highlight went with the document; the term highlights were made anew above.)
    const bool range_orphaned =
        range_ && (!ParentOf(range_.Get()) ||
                   page_documents::IndexOf(documents, current_document_.Get()) == documents.size());
    if (range_orphaned) Reset();
    last_text_ = text;
    matches_ = CountMatches(documents, text);

    const std::size_t index = page_documents::IndexOf(documents, current_document_.Get());
    const std::optional<std::size_t> current =
        index < documents.size() ? std::optional<std::size_t>(index) : std::nullopt;
    bool found = false;
    for (const find_walk::Visit& visit :
         find_walk::SearchOrder(documents.size(), current, forward)) {
      const ComPtr<IHTMLDocument2>& document = documents[visit.document];
      if (!visit.from_current) range_.Reset();
      if (range_) {
        static_cast<void>(range_->collapse(forward ? VARIANT_FALSE : VARIANT_TRUE));
      } else {
        range_ = page_documents::BodyTextRange(document.Get());
        if (!range_) continue;  // no body: passed over
      }
      if (FindStep(document, text, forward, result.rect)) {
        current_document_ = document;
        ordinal_ = find_walk::NextOrdinal(ordinal_, matches_, forward);
        found = true;
        break;
      }
      range_.Reset();
      current_document_.Reset();
    }
    if (!found) range_.Reset();
  } catch (...) {
    // A control that throws ends the search; what was found so far is reported.
  }
  result.matches = matches_;
  result.ordinal = ordinal_;
  return result;
}

void PageFinder::Stop() noexcept {
  try {
    Reset();
    terms_.Clear();
  } catch (...) {
  }
}

void PageFinder::Release() noexcept {
  terms_.Forget();
  range_.Reset();
  current_document_.Reset();
  match_segment_.Reset();
  match_document_.Reset();
  matches_ = 0;
  ordinal_ = 0;
}

void PageFinder::Reset() {
  RemoveMatchHighlight();
  range_.Reset();
  current_document_.Reset();
  matches_ = 0;
  ordinal_ = 0;
}

void PageFinder::RemoveMatchHighlight() {
  RemoveHighlight(match_document_.Get(), match_segment_.Get());
  match_segment_.Reset();
  match_document_.Reset();
}

std::int32_t PageFinder::CountMatches(const Documents& documents, const std::wstring& text) {
  if (text.empty()) return 0;
  const base::win::ScopedBstr needle(text);
  const DWORD start = ::GetTickCount();
  std::int32_t count = 0;
  for (const ComPtr<IHTMLDocument2>& document : documents) {
    const ComPtr<IHTMLTxtRange> range = page_documents::BodyTextRange(document.Get());
    if (!range) continue;
    while (FindText(range.Get(), needle.Get(), true)) {
      if (ShownIn(ParentOf(range.Get()).Get())) ++count;
      if (::GetTickCount() - start > kCountBudgetMs) return count;
      if (FAILED(range->collapse(VARIANT_FALSE))) break;
    }
  }
  return count;
}

bool PageFinder::FindStep(const ComPtr<IHTMLDocument2>& document, const std::wstring& text,
                          bool forward, RECT& rect) {
  if (text.empty()) return false;
  const base::win::ScopedBstr needle(text);
  for (;;) {
    if (!FindText(range_.Get(), needle.Get(), forward)) return false;
    const ComPtr<IHTMLElement> element = ParentOf(range_.Get());
    if (!ShownIn(element.Get())) {
      // Not rendered: passed over.
      if (FAILED(range_->collapse(forward ? VARIANT_FALSE : VARIANT_TRUE))) return false;
      continue;
    }
    RemoveMatchHighlight();
    match_document_ = document;
    match_segment_ = HighlightRange(range_.Get(), document.Get(), kMatchColour, kMatchPriority);
    if (match_segment_) {
      static_cast<void>(range_->scrollIntoView(VARIANT_TRUE));
      if (const std::optional<RECT> bounds = BoundsOf(element.Get())) rect = *bounds;
    } else {
      match_document_.Reset();
    }
    return true;
  }
}
