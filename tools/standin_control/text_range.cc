/*
 * Implements a text range as two offsets into the page's flattened text, which the document holds.
 * The range keeps the document alive, so the offsets keep referring to the same text stream. Set
 * clamps both ends to the text length and keeps begin <= end; the move, expand and endpoint
 * methods adjust begin_ and end_ directly and keep that order themselves. Comparisons with other
 * ranges go through Unwrap, which recognises only ranges of this class. Scrolling, selecting and
 * searching are recorded with LogCall under the control's id.
 */
#include "text_range.h"

#include <algorithm>
#include <string>

#include "bstr.h"
#include "call_log.h"
#include "html_element.h"
#include "text.h"
#include "tools/standin_control/page/text_search.h"
#include "web_browser_control.h"

namespace standin {
namespace {

int ControlIdOf(const HtmlDocument& document) {
  const WebBrowserControl* control = document.control();
  // A document with no control logs under id 0.
  return control ? control->id() : 0;
}

// Word characters for expand("word"): letters and digits as user32 classifies them, plus
// underscore.
bool IsWordChar(wchar_t c) noexcept { return ::IsCharAlphaNumericW(c) || c == L'_'; }

}  // namespace

TextRange::TextRange(ComPtr<HtmlDocument> document, size_t begin, size_t end)
    : document_(std::move(document)), begin_(begin), end_(end) {
  // The initialisers store the raw values and Set then clamps them; for example, (5, 2) on a
  // 10-character text becomes [5, 5).
  Set(begin, end);
}

std::span<const DispatchMember<TextRange>> TextRange::DispatchMembers() {
  static constexpr DispatchMember<TextRange> kMembers[] = {
      {L"text", DISPID_VALUE,
       [](TextRange& r, WORD, DISPPARAMS&, VARIANT* out) {
         // A property get with no result slot succeeds and does nothing.
         if (!out) return S_OK;
         V_VT(out) = VT_BSTR;
         return ReturnBstr(r.Text(), &V_BSTR(out));
       }},
  };
  return kMembers;
}

void* TextRange::QueryOther(REFIID iid) noexcept {
  return iid == kIidStandinTextRange ? Identity() : nullptr;
}

size_t TextRange::Length() const noexcept { return document_->page().text().size(); }

void TextRange::Set(size_t begin, size_t end) noexcept {
  const size_t length = Length();
  begin_ = std::min(begin, length);
  // end is raised to begin before clamping, so the range is never reversed: Set(8, 20) on a
  // 10-character text gives [8, 10).
  end_ = std::min(std::max(end, begin_), length);
}

std::wstring TextRange::Text() const {
  const std::u16string& text = document_->page().text();
  return std::wstring(AsWide(std::u16string_view(text).substr(begin_, end_ - begin_)));
}

HRESULT TextRange::get_htmlText(BSTR* out) {
  std::wstring html;
  // Only <, > and & are escaped, so the result is the range's plain text made fit for markup:
  // "a<b" becomes "a&lt;b".
  for (wchar_t c : Text()) {
    if (c == L'<') {
      html += L"&lt;";
    } else if (c == L'>') {
      html += L"&gt;";
    } else if (c == L'&') {
      html += L"&amp;";
    } else {
      html.push_back(c);
    }
  }
  return ReturnBstr(html, out);
}

HRESULT TextRange::put_text(BSTR) { return E_NOTIMPL; }

HRESULT TextRange::get_text(BSTR* out) { return ReturnBstr(Text(), out); }

HRESULT TextRange::parentElement(IHTMLElement** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // A range whose document was navigated away from has no parent any more.
  if (document_->closed()) return S_OK;
  // The page returns the element enclosing the whole span. When there is no such element, or the
  // document gives no wrapper for it, the call returns S_OK with a null result.
  page::Node* element = document_->page().ElementAroundRange(begin_, end_);
  if (!element) return S_OK;
  ComPtr<HtmlElement> wrapper = document_->ElementFor(element);
  return wrapper ? wrapper->QueryInterface(__uuidof(IHTMLElement), reinterpret_cast<void**>(out))
                 : S_OK;
}

HRESULT TextRange::duplicate(IHTMLTxtRange** out) {
  if (!out) return E_POINTER;
  *out = MakeCom<TextRange>(document_, begin_, end_).Detach();
  return S_OK;
}

HRESULT TextRange::inRange(IHTMLTxtRange* other, VARIANT_BOOL* out) {
  if (!out) return E_POINTER;
  const TextRange* range = Unwrap(other);
  // Ranges of another document are rejected rather than compared, because their offsets index a
  // different text.
  if (!range || &range->document() != document_.Get()) return E_INVALIDARG;
  *out = (range->begin_ >= begin_ && range->end_ <= end_) ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT TextRange::isEqual(IHTMLTxtRange* other, VARIANT_BOOL* out) {
  if (!out) return E_POINTER;
  const TextRange* range = Unwrap(other);
  // Unlike inRange, a range of another document is not an error here; it simply compares unequal.
  if (!range) return E_INVALIDARG;
  *out = (&range->document() == document_.Get() && range->begin_ == begin_ && range->end_ == end_)
             ? VARIANT_TRUE
             : VARIANT_FALSE;
  return S_OK;
}

HRESULT TextRange::scrollIntoView(VARIANT_BOOL start) {
  LogCall(ControlIdOf(*document_), "TextRangeScrollIntoView",
          LogFields().Add("text", Text()).AddBool("top", start != VARIANT_FALSE));
  // RangeBox gives the page box of the span for the document to scroll to, and start asks for top
  // alignment.
  document_->ScrollIntoView(document_->page().RangeBox(begin_, end_), start != VARIANT_FALSE);
  return S_OK;
}

HRESULT TextRange::collapse(VARIANT_BOOL start) {
  // Collapsing to the start moves the end onto it; collapsing to the end moves the start.
  if (start != VARIANT_FALSE) {
    end_ = begin_;
  } else {
    begin_ = end_;
  }
  return S_OK;
}

HRESULT TextRange::expand(BSTR unit, VARIANT_BOOL* out) {
  const std::wstring_view what = unit ? std::wstring_view(unit) : std::wstring_view();
  const std::u16string& text = document_->page().text();
  const size_t old_begin = begin_;
  const size_t old_end = end_;
  // textedit selects the whole text, word grows both ends outwards over word characters, and
  // character widens a collapsed range by one. On "foo bar", a caret at 5 expands by word to [4,
  // 7).
  if (EqualsNoCase(what, L"textedit")) {
    Set(0, text.size());
  } else if (EqualsNoCase(what, L"word")) {
    while (begin_ > 0 && IsWordChar(static_cast<wchar_t>(text[begin_ - 1]))) --begin_;
    while (end_ < text.size() && IsWordChar(static_cast<wchar_t>(text[end_]))) ++end_;
  } else if (EqualsNoCase(what, L"character")) {
    // A non-empty range, or a caret at the end of the text, is left as it is and reports no
    // change.
    if (begin_ == end_ && end_ < text.size()) ++end_;
  } else {
    return E_INVALIDARG;
  }
  // The result says whether either end moved, so repeating the same expand reports VARIANT_FALSE.
  if (out) *out = (begin_ != old_begin || end_ != old_end) ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

// Steps position one character at a time, stops at 0 or at the text length, and returns the signed
// count actually moved. From 8 in a 10-character text, MoveBy(+5) moves 2.
LONG TextRange::MoveBy(size_t& position, LONG count) const noexcept {
  const size_t length = Length();
  LONG moved = 0;
  while (count > 0 && position < length) {
    ++position;
    --count;
    ++moved;
  }
  while (count < 0 && position > 0) {
    --position;
    ++count;
    --moved;
  }
  return moved;
}

HRESULT TextRange::move(BSTR unit, LONG count, LONG* moved) {
  if (!unit || !EqualsNoCase(unit, L"character")) {
    if (unit && EqualsNoCase(unit, L"textedit")) {
      // textedit jumps to the very start or end and reports one unit moved even when the range was
      // already there. A count of 0 goes to the end.
      begin_ = end_ = count < 0 ? 0 : Length();
      if (moved) *moved = count < 0 ? -1 : 1;
      return S_OK;
    }
    return E_INVALIDARG;
  }
  // A backward move starts from the start and a forward move from the end, and the range collapses
  // where it stops: [2, 5) moved by +1 becomes [6, 6).
  size_t position = count < 0 ? begin_ : end_;
  const LONG done = MoveBy(position, count);
  begin_ = end_ = position;
  if (moved) *moved = done;
  return S_OK;
}

HRESULT TextRange::moveStart(BSTR unit, LONG count, LONG* moved) {
  if (!unit || !EqualsNoCase(unit, L"character")) return E_INVALIDARG;
  const LONG done = MoveBy(begin_, count);
  // Moving the start past the end drags the end along with it.
  end_ = std::max(end_, begin_);
  if (moved) *moved = done;
  return S_OK;
}

HRESULT TextRange::moveEnd(BSTR unit, LONG count, LONG* moved) {
  if (!unit || !EqualsNoCase(unit, L"character")) return E_INVALIDARG;
  const LONG done = MoveBy(end_, count);
  // Pulling the end back past the start drags the start with it.
  begin_ = std::min(begin_, end_);
  if (moved) *moved = done;
  return S_OK;
}

HRESULT TextRange::select() {
  // Selection is only logged; nothing on the page changes.
  LogCall(ControlIdOf(*document_), "TextRangeSelect", LogFields().Add("text", Text()));
  return S_OK;
}

HRESULT TextRange::moveToElementText(IHTMLElement* element) {
  const HtmlElement* e = HtmlElement::Unwrap(element);
  if (!e || &e->document() != document_.Get()) return E_INVALIDARG;
  // The node's text_begin and text_end are its span in the same text stream, and Set clamps them.
  Set(e->node().text_begin, e->node().text_end);
  return S_OK;
}

HRESULT TextRange::setEndPoint(BSTR how, IHTMLTxtRange* other) {
  const TextRange* range = Unwrap(other);
  if (!how || !range) return E_INVALIDARG;
  const std::wstring_view h(how);
  // The prefix of how picks which end of this range moves (StartTo..., or otherwise the end), and
  // the suffix picks which end of the other range is copied: EndToStart sets end_ to the other's
  // begin.
  const bool from_start = StartsWithNoCase(h, L"StartTo");
  const size_t source = h.ends_with(L"Start") ? range->begin_ : range->end_;
  if (from_start) {
    begin_ = source;
    end_ = std::max(end_, begin_);
  } else {
    end_ = source;
    begin_ = std::min(begin_, end_);
  }
  return S_OK;
}

HRESULT TextRange::compareEndPoints(BSTR how, IHTMLTxtRange* other, LONG* out) {
  const TextRange* range = Unwrap(other);
  if (!how || !range || !out) return E_INVALIDARG;
  const std::wstring_view h(how);
  // Uses the same decoding as setEndPoint. The result is -1, 0 or 1 as the chosen end of this
  // range lies before, at or after the chosen end of the other.
  const size_t mine = StartsWithNoCase(h, L"StartTo") ? begin_ : end_;
  const size_t theirs = h.ends_with(L"Start") ? range->begin_ : range->end_;
  *out = mine < theirs ? -1 : mine > theirs ? 1 : 0;
  return S_OK;
}

HRESULT TextRange::findText(BSTR text, LONG count, LONG flags, VARIANT_BOOL* found) {
  if (!found) return E_POINTER;
  *found = VARIANT_FALSE;
  const std::wstring_view needle =
      text ? std::wstring_view(text, ::SysStringLen(text)) : std::wstring_view();
  const std::u16string& stream = document_->page().text();
  page::TextSearch how;
  // A negative count or flag bit 1 searches backward, bit 2 matches whole words and bit 4 matches
  // case. No other bits are read.
  how.backward = count < 0 || (flags & 1) != 0;
  how.whole_word = (flags & 2) != 0;
  how.match_case = (flags & 4) != 0;
  size_t window_begin = begin_;
  size_t window_end = end_;
  // A collapsed range searches from the caret to the end of the text, or back to its start; a
  // non-empty range searches only inside itself. With a caret at 10 in 50 characters, the forward
  // window is [10, 50) and the backward window is [0, 10).
  if (begin_ == end_) {
    window_begin = how.backward ? 0 : begin_;
    window_end = how.backward ? begin_ : stream.size();
  }
  const std::optional<size_t> at =
      page::FindInText(stream, AsU16(needle), window_begin, window_end, how);
  if (at) {
    // A hit becomes the new range, spanning the needle's length. A miss leaves the range where it
    // was.
    begin_ = *at;
    end_ = *at + needle.size();
    *found = VARIANT_TRUE;
  }
  LogCall(ControlIdOf(*document_), "findText",
          LogFields()
              .Add("text", needle)
              .Add("count", count)
              .Add("flags", flags)
              .AddBool("found", at.has_value())
              .Add("at", at ? static_cast<long long>(*at) : -1LL));
  return S_OK;
}

HRESULT TextRange::getBookmark(BSTR* out) {
  // A bookmark is the two offsets as decimal text, for example "3:9", which moveToBookmark parses
  // back.
  return ReturnBstr(std::to_wstring(begin_) + L":" + std::to_wstring(end_), out);
}

HRESULT TextRange::moveToBookmark(BSTR bookmark, VARIANT_BOOL* out) {
  if (!out) return E_POINTER;
  *out = VARIANT_FALSE;
  // A malformed bookmark reports VARIANT_FALSE with S_OK rather than an error.
  if (!bookmark) return S_OK;
  const std::wstring text(bookmark);
  const size_t colon = text.find(L':');
  if (colon == std::wstring::npos) return S_OK;
  try {
    // stoul throws when there are no digits or the value is out of range, and any throw counts as
    // a bad bookmark. Set clamps the offsets, so a bookmark taken on a longer text lands at the
    // end.
    Set(std::stoul(text.substr(0, colon)), std::stoul(text.substr(colon + 1)));
  } catch (...) {
    return S_OK;
  }
  *out = VARIANT_TRUE;
  return S_OK;
}

}  // namespace standin
