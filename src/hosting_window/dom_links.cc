#include "hosting_window/dom_links.h"

#include <urlmon.h>
#include <wininet.h>

#include <cwctype>

#include "base/win/ordinal_text.h"
#include "base/win/scoped_bstr.h"
#include "base/win/scoped_variant.h"
#include "base/win/text_conversion.h"
#include "host/navigation_url.h"

namespace dom_links {
namespace {

std::wstring TagOf(IHTMLElement& element) {
  base::win::ScopedBstr tag;
  if (FAILED(element.get_tagName(tag.Put())) || !tag.Get()) return {};
  return std::wstring(tag.Get(), ::SysStringLen(tag.Get()));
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

std::wstring Canonical(const std::wstring& url) {
  std::wstring out(kUrlChars, L'\0');
  DWORD length = static_cast<DWORD>(out.size() - 1);
  if (!::InternetCanonicalizeUrlW(url.c_str(), out.data(), &length, ICU_BROWSER_MODE)) return url;
  out.resize(std::min<std::size_t>(length, out.size() - 1));
  return out;
}

}  // namespace

base::win::ComPtr<IHTMLElement> FindAnchor(IUnknown* element) {
  if (!element) return nullptr;
  base::win::ComPtr<IHTMLElement> start = base::win::ComPtr<IUnknown>(element).As<IHTMLElement>();
  if (!start) return nullptr;
  base::win::ComPtr<IHTMLElement> current = start;
  while (current) {
    const std::wstring tag = TagOf(*current.Get());
    if (base::win::EqualsNoCase(tag, L"A")) return current;
    if (base::win::EqualsNoCase(tag, L"BODY")) break;
    base::win::ComPtr<IHTMLElement> parent;
    if (FAILED(current->get_parentElement(parent.Put()))) break;
    current = std::move(parent);
  }
  return start;
}

LinkTarget GetLinkUrl(IHTMLElement& element, std::wstring* url) {
  base::win::ScopedVariant href;
  base::win::ScopedBstr name(L"href");
  if (FAILED(element.getAttribute(name.Get(), 0, href.Put())) || href.Type() != VT_BSTR ||
      !V_BSTR(href.Get()) || ::SysStringLen(V_BSTR(href.Get())) == 0) {
    return LinkTarget::kNone;
  }
  std::wstring link(V_BSTR(href.Get()), ::SysStringLen(V_BSTR(href.Get())));
  if (link.size() >= kUrlChars) link.resize(kUrlChars - 1);
  if (!url) return LinkTarget::kAddress;

  std::wstring document_url;
  base::win::ComPtr<IDispatch> document_dispatch;
  if (SUCCEEDED(element.get_document(document_dispatch.Put())) && document_dispatch) {
    if (const auto document = document_dispatch.As<IHTMLDocument2>()) {
      base::win::ScopedBstr address;
      if (SUCCEEDED(document->get_URL(address.Put())) && address.Get()) {
        document_url.assign(address.Get(), ::SysStringLen(address.Get()));
      }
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
  if (SUCCEEDED(element.get_innerText(inner.Put())) && inner.Get()) {
    text->assign(inner.Get(), ::SysStringLen(inner.Get()));
  } else {
    base::win::ScopedVariant alt;
    base::win::ScopedBstr name(L"alt");
    if (FAILED(element.getAttribute(name.Get(), 0, alt.Put())) || alt.Type() != VT_BSTR ||
        !V_BSTR(alt.Get())) {
      return false;
    }
    text->assign(V_BSTR(alt.Get()), ::SysStringLen(V_BSTR(alt.Get())));
  }
  if (text->size() >= kTextChars) text->resize(kTextChars - 1);
  TrimWhitespace(text);
  return true;
}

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
