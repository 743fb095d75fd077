// IHTMLLocation of a document (document.location, window.location): the address's parts, and
// navigation: href and assign navigate, replace replaces the current history entry, reload
// refreshes.
#ifndef TESSEL_TOOLS_STANDIN_CONTROL_HTML_LOCATION_H_
#define TESSEL_TOOLS_STANDIN_CONTROL_HTML_LOCATION_H_

#include <mshtml.h>
#include <windows.h>

#include <span>
#include <string>

#include "com_class.h"
#include "com_ptr.h"
#include "com_stubs.h"
#include "html_document.h"

namespace standin {

class HtmlLocation final : public DispatchClass<HtmlLocation, Stubs<IHTMLLocation>> {
 public:
  explicit HtmlLocation(ComPtr<HtmlDocument> document) : document_(std::move(document)) {}
  static std::span<const DispatchMember<HtmlLocation>> DispatchMembers();

  HRESULT STDMETHODCALLTYPE put_href(BSTR url) override;
  HRESULT STDMETHODCALLTYPE get_href(BSTR* out) override;
  HRESULT STDMETHODCALLTYPE get_protocol(BSTR* out) override;
  HRESULT STDMETHODCALLTYPE get_host(BSTR* out) override;
  HRESULT STDMETHODCALLTYPE get_hostname(BSTR* out) override;
  HRESULT STDMETHODCALLTYPE get_port(BSTR* out) override;
  HRESULT STDMETHODCALLTYPE get_pathname(BSTR* out) override;
  HRESULT STDMETHODCALLTYPE get_search(BSTR* out) override;
  HRESULT STDMETHODCALLTYPE get_hash(BSTR* out) override;
  HRESULT STDMETHODCALLTYPE reload(VARIANT_BOOL force) override;
  HRESULT STDMETHODCALLTYPE replace(BSTR url) override;
  HRESULT STDMETHODCALLTYPE assign(BSTR url) override;
  HRESULT STDMETHODCALLTYPE toString(BSTR* out) override;

  // The parts of an address: scheme with its colon, host with port, host, port, path, query
  // with its "?", fragment with its "#".
  struct Parts {
    std::wstring protocol, host, hostname, port, pathname, search, hash;
  };
  [[nodiscard]] static Parts Split(const std::wstring& url);

 private:
  HRESULT Go(BSTR url, bool replace);

  ComPtr<HtmlDocument> document_;
};

}  // namespace standin

#endif  // TESSEL_TOOLS_STANDIN_CONTROL_HTML_LOCATION_H_
