/*
 * Reads links out of an MSHTML document through its COM interfaces. FindIconLink walks
 * document.all to the first HEAD and then to its LINK elements. FindAnchor climbs from an element
 * to its anchor. GetLinkUrl turns an href into an absolute, canonical address and tells in-page
 * targets apart. GetLinkText takes innerText or alt and trims it. The local helpers wrap the
 * attribute, tag and collection calls, and each turns a failed call into an empty or null result.
 */
#include "hosting_window/dom_links.h"

#include <urlmon.h>
#include <wininet.h>

#include <cwctype>
#include <optional>

#include "base/win/ordinal_text.h"
#include "base/win/scoped_bstr.h"
#include "base/win/scoped_variant.h"
#include "base/win/text_conversion.h"
#include "host/navigation_url.h"

namespace dom_links {
namespace {

// An empty tag on failure means HasTag matches no non-empty tag name.
std::wstring TagOf(IHTMLElement& element) {
  base::win::ScopedBstr tag;
  if (FAILED(element.get_tagName(tag.Put()))) return {};
  return std::wstring(tag.View());
}

// CoInternetCombineUrl of base and relative, bounded by the link buffer.
std::wstring Combine(const std::wstring& base, const std::wstring& relative) {
  std::wstring out(kUrlChars, L'\0');
  DWORD length = 0;
  if (FAILED(::CoInternetCombineUrl(base.c_str(), relative.c_str(), 0, out.data(),
                                    static_cast<DWORD>(out.size() - 1), &length, 0))) {
    return {};
  }
  out.resize(std::min<std::size_t>(length, out.size() - 1));
  return out;
}

// When canonicalisation fails, for example on an address too long for the buffer, the address is
// returned unchanged. length is in characters, both in and out.
std::wstring Canonical(const std::wstring& url) {
  std::wstring out(kUrlChars, L'\0');
  DWORD length = static_cast<DWORD>(out.size() - 1);
  if (!::InternetCanonicalizeUrlW(url.c_str(), out.data(), &length, ICU_BROWSER_MODE)) return url;
  out.resize(std::min<std::size_t>(length, out.size() - 1));
  return out;
}

// The attribute's value when it is a string (a null string is none), unconverted.
std::optional<std::wstring> StringAttribute(IHTMLElement& element, const wchar_t* name) {
  // A null BSTR counts as absent, but a non-null empty string comes back as "". GetLinkUrl then
  // treats that "" as no link.
  base::win::ScopedVariant value;
  base::win::ScopedBstr attribute(name);
  if (FAILED(element.getAttribute(attribute.Get(), 0, value.Put())) || value.Type() != VT_BSTR ||
      !V_BSTR(value.Get())) {
    return std::nullopt;
  }
  return base::win::VariantText(value.Get());
}

// The attribute's value as text (numbers and other values converted), or empty.
std::wstring AttributeText(IHTMLElement& element, const wchar_t* name) {
  base::win::ScopedVariant value;
  base::win::ScopedBstr attribute(name);
  if (FAILED(element.getAttribute(attribute.Get(), 0, value.Put()))) return {};
  return base::win::VariantAsText(value.Get());
}

// The collection's elements with the given tag.
base::win::ComPtr<IHTMLElementCollection> Tags(IHTMLElementCollection& all, const wchar_t* tag) {
  // tags takes the name as a VARIANT by value. The returned IDispatch must also give
  // IHTMLElementCollection, or the result is null.
  base::win::ScopedVariant name;
  VARIANT* const text = name.Get();
  V_VT(text) = VT_BSTR;
  V_BSTR(text) = ::SysAllocString(tag);
  base::win::ComPtr<IDispatch> found;
  if (FAILED(all.tags(*name.Get(), found.Put())) || !found) return nullptr;
  return found.As<IHTMLElementCollection>();
}

// The second VARIANT is VT_EMPTY, so item selects by position only. Neither VARIANT owns memory,
// so neither needs clearing.
base::win::ComPtr<IHTMLElement> ItemAt(IHTMLElementCollection& collection, long index) {
  VARIANT position;
  V_VT(&position) = VT_I4;
  V_I4(&position) = index;
  VARIANT none;
  V_VT(&none) = VT_EMPTY;
  base::win::ComPtr<IDispatch> item;
  if (FAILED(collection.item(position, none, item.Put())) || !item) return nullptr;
  return item.As<IHTMLElement>();
}

}  // namespace

// Only the first HEAD is searched. The first LINK whose whole rel is "icon" or "shortcut icon"
// ends the search even if its href is empty. "ICON" matches, but "icon apple" does not.
std::string FindIconLink(IDispatch* document_dispatch) {
  if (!document_dispatch) return {};
  const auto document = base::win::ComPtr<IDispatch>(document_dispatch).As<IHTMLDocument2>();
  if (!document) return {};
  base::win::ComPtr<IHTMLElementCollection> all;
  if (FAILED(document->get_all(all.Put())) || !all) return {};
  const auto heads = Tags(*all.Get(), L"HEAD");
  if (!heads) return {};
  const auto head = ItemAt(*heads.Get(), 0);
  if (!head) return {};
  base::win::ComPtr<IDispatch> head_all_dispatch;
  if (FAILED(head->get_all(head_all_dispatch.Put())) || !head_all_dispatch) return {};
  const auto head_all = head_all_dispatch.As<IHTMLElementCollection>();
  if (!head_all) return {};
  const auto links = Tags(*head_all.Get(), L"LINK");
  if (!links) return {};
  long count = 0;
  if (FAILED(links->get_length(&count))) return {};
  for (long i = 0; i < count; ++i) {
    const auto link = ItemAt(*links.Get(), i);
    if (!link) continue;
    const std::wstring rel = AttributeText(*link.Get(), L"rel");
    if (!base::win::EqualsNoCase(rel, L"icon") && !base::win::EqualsNoCase(rel, L"shortcut icon")) {
      continue;
    }
    // Characters the ANSI code page lacks are replaced. A conversion that still fails gives an
    // empty string.
    return base::win::WideToCodePage(CP_ACP, AttributeText(*link.Get(), L"href"),
                                     base::win::BadText::kReplace)
        .value_or(std::string());
  }
  return {};
}

bool HasTag(IHTMLElement& element, std::wstring_view tag) {
  return base::win::EqualsNoCase(TagOf(element), tag);
}

base::win::ComPtr<IHTMLStyle3> BodyStyle(IHTMLDocument2& document) {
  base::win::ComPtr<IHTMLElement> body;
  if (FAILED(document.get_body(body.Put())) || !body) return nullptr;
  base::win::ComPtr<IHTMLStyle> style;
  if (FAILED(body->get_style(style.Put())) || !style) return nullptr;
  return style.As<IHTMLStyle3>();
}

// For an IMG inside an A inside a P, the A is returned. The climb also ends at BODY, at a failed
// parent lookup, or at a null parent, and then the starting element is returned.
base::win::ComPtr<IHTMLElement> FindAnchor(IUnknown* element) {
  if (!element) return nullptr;
  base::win::ComPtr<IHTMLElement> start = base::win::ComPtr<IUnknown>(element).As<IHTMLElement>();
  if (!start) return nullptr;
  base::win::ComPtr<IHTMLElement> current = start;
  while (current) {
    if (HasTag(*current.Get(), L"A")) return current;
    if (HasTag(*current.Get(), L"BODY")) break;
    base::win::ComPtr<IHTMLElement> parent;
    if (FAILED(current->get_parentElement(parent.Put()))) break;
    current = std::move(parent);
  }
  return start;
}

// Without url, only the presence of an href is reported, as kAddress, and nothing is resolved.
LinkTarget GetLinkUrl(IHTMLElement& element, std::wstring* url) {
  std::optional<std::wstring> href = StringAttribute(element, L"href");
  if (!href || href->empty()) return LinkTarget::kNone;
  std::wstring link = std::move(*href);
  // The cap is 2083 characters, one under the buffer's 2084.
  if (link.size() >= kUrlChars) link.resize(kUrlChars - 1);
  if (!url) return LinkTarget::kAddress;

  std::wstring document_url;
  base::win::ComPtr<IDispatch> document_dispatch;
  if (SUCCEEDED(element.get_document(document_dispatch.Put())) && document_dispatch) {
    if (const auto document = document_dispatch.As<IHTMLDocument2>()) {
      base::win::ScopedBstr address;
      if (SUCCEEDED(document->get_URL(address.Put()))) document_url = address.View();
    }
  }
  LinkTarget target = LinkTarget::kAddress;
  if (!document_url.empty()) {
    const std::wstring absolute = Combine(document_url, link);
    if (!absolute.empty() && absolute == Combine(document_url, L"#")) target = LinkTarget::kInPage;
    link = absolute;
  }
  if (!link.empty() && !base::win::StartsWithNoCase(link, L"file://") &&
      !IsScriptUrl(base::win::ToUtf8Lossy(link))) {
    link = Canonical(link);
  }
  *url = std::move(link);
  return target;
}

bool GetLinkText(IHTMLElement& element, std::wstring* text) {
  base::win::ScopedBstr inner;
  // A non-null innerText wins even when it is empty, and then alt is not consulted.
  if (SUCCEEDED(element.get_innerText(inner.Put())) && inner.Get()) {
    *text = inner.View();
  } else if (std::optional<std::wstring> alt = StringAttribute(element, L"alt")) {
    *text = std::move(*alt);
  } else {
    return false;
  }
  // The text is truncated before it is trimmed, so the result can be shorter than kTextChars - 1.
  if (text->size() >= kTextChars) text->resize(kTextChars - 1);
  TrimWhitespace(text);
  return true;
}

// "  ab " becomes "ab" and 2 is returned. Text made only of white space becomes empty, and 0 is
// returned, the same as for text left untouched.
std::size_t TrimWhitespace(std::wstring* text) {
  if (text->empty()) return 0;
  std::size_t begin = 0;
  while (begin < text->size() && std::iswspace((*text)[begin])) ++begin;
  std::size_t end = text->size();
  while (end > begin && std::iswspace((*text)[end - 1])) --end;
  if (begin == 0 && end == text->size()) return 0;
  *text = text->substr(begin, end - begin);
  return text->size();
}

}  // namespace dom_links
