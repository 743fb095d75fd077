/*
 * Presents the current document's address as a location object. Every getter splits
 * document_->url() again on each call. Writes resolve the new address against the current one and
 * hand a NavigationRequest to the document's frame. replace logs the call and marks the navigation
 * as a replacement; when the document has no frame, every navigation gives E_FAIL.
 */
#include "html_location.h"

#include "bstr.h"
#include "call_log.h"
#include "dispatch_helpers.h"
#include "frame.h"
#include "url_util.h"
#include "web_browser_control.h"

namespace standin {

std::span<const DispatchMember<HtmlLocation>> HtmlLocation::DispatchMembers() {
  static constexpr DispatchMember<HtmlLocation> kMembers[] = {
      {L"href", DISPID_VALUE,
       [](HtmlLocation& l, WORD flags, DISPPARAMS& params, VARIANT* out) {
         // DISPID_VALUE makes href the object's default value; a put needs a string argument, and
         // any other call reads the address.
         if (flags & DISPATCH_PROPERTYPUT) {
           VARIANT* value = Argument(params, 0);
           if (!value || V_VT(value) != VT_BSTR) return DISP_E_TYPEMISMATCH;
           return l.put_href(V_BSTR(value));
         }
         return ReturnStringVariant(l.document_->url(), out);
       }},
      {L"replace", 1,
       [](HtmlLocation& l, WORD, DISPPARAMS& params, VARIANT*) {
         VARIANT* value = Argument(params, 0);
         if (!value || V_VT(value) != VT_BSTR) return DISP_E_TYPEMISMATCH;
         return l.replace(V_BSTR(value));
       }},
  };
  return kMembers;
}

HtmlLocation::Parts HtmlLocation::Split(const std::wstring& url) {
  Parts parts;
  size_t rest = 0;
  const size_t colon = url.find(L':');
  if (colon != std::wstring::npos) {
    parts.protocol = url.substr(0, colon + 1);
    rest = colon + 1;
  }
  // The hash is found first, so a '?' inside it is not taken as the query.
  const size_t hash = url.find(L'#', rest);
  if (hash != std::wstring::npos) parts.hash = url.substr(hash);
  const size_t end = hash == std::wstring::npos ? url.size() : hash;
  const size_t query = url.find(L'?', rest);
  const size_t path_end = query != std::wstring::npos && query < end ? query : end;
  if (query != std::wstring::npos && query < end) parts.search = url.substr(query, end - query);
  size_t path_start = rest;
  // Only an address with "//" after the scheme has a host; without it, everything up to the query
  // or hash is pathname.
  if (url.compare(rest, 2, L"//") == 0) {
    const size_t authority = rest + 2;
    size_t slash = url.find(L'/', authority);
    if (slash == std::wstring::npos || slash > path_end) slash = path_end;
    parts.host = url.substr(authority, slash - authority);
    const size_t at = parts.host.rfind(L'@');
    // Drops the user info up to the last '@' from host.
    if (at != std::wstring::npos) parts.host.erase(0, at + 1);
    const size_t port = parts.host.rfind(L':');
    parts.hostname = port == std::wstring::npos ? parts.host : parts.host.substr(0, port);
    if (port != std::wstring::npos) parts.port = parts.host.substr(port + 1);
    path_start = slash;
  }
  parts.pathname = url.substr(path_start, path_end - path_start);
  if (parts.pathname.empty() && !parts.host.empty()) parts.pathname = L"/";
  return parts;
}

HRESULT HtmlLocation::Go(BSTR url, bool replace) {
  Frame* frame = document_->frame();
  if (!frame || !url) return E_FAIL;
  NavigationRequest request;
  // SysStringLen keeps the whole BSTR, embedded nulls included. The new address is combined with
  // the current one, which also becomes the referrer.
  request.url = CombineUrl(document_->url(), std::wstring(url, ::SysStringLen(url)));
  request.kind = replace ? NavigationKind::kReplace : NavigationKind::kNormal;
  request.referrer = document_->url();
  return frame->Navigate(std::move(request));
}

HRESULT HtmlLocation::put_href(BSTR url) { return Go(url, false); }
HRESULT HtmlLocation::assign(BSTR url) { return Go(url, false); }

HRESULT HtmlLocation::replace(BSTR url) {
  WebBrowserControl* control = document_->control();
  // Logs the requested url, under control id 0 when there is no control.
  LogCall(control ? control->id() : 0, "LocationReplace", LogFields().Add("url", url));
  return Go(url, true);
}

HRESULT HtmlLocation::reload(VARIANT_BOOL force) {
  Frame* frame = document_->frame();
  // Any nonzero force counts as a forced refresh; with no frame the result is E_FAIL.
  return frame ? frame->Refresh(force != VARIANT_FALSE) : E_FAIL;
}

HRESULT HtmlLocation::get_href(BSTR* out) { return ReturnBstr(document_->url(), out); }
HRESULT HtmlLocation::toString(BSTR* out) { return ReturnBstr(document_->url(), out); }
HRESULT HtmlLocation::get_protocol(BSTR* out) {
  return ReturnBstr(Split(document_->url()).protocol, out);
}
HRESULT HtmlLocation::get_host(BSTR* out) { return ReturnBstr(Split(document_->url()).host, out); }
HRESULT HtmlLocation::get_hostname(BSTR* out) {
  return ReturnBstr(Split(document_->url()).hostname, out);
}
HRESULT HtmlLocation::get_port(BSTR* out) { return ReturnBstr(Split(document_->url()).port, out); }
HRESULT HtmlLocation::get_pathname(BSTR* out) {
  return ReturnBstr(Split(document_->url()).pathname, out);
}
HRESULT HtmlLocation::get_search(BSTR* out) {
  return ReturnBstr(Split(document_->url()).search, out);
}
HRESULT HtmlLocation::get_hash(BSTR* out) { return ReturnBstr(Split(document_->url()).hash, out); }

}  // namespace standin
