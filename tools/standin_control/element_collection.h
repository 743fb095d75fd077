// IHTMLElementCollection: document.all, the results of tags() and getElementsByTagName.
#ifndef TESSEL_TOOLS_STANDIN_CONTROL_ELEMENT_COLLECTION_H_
#define TESSEL_TOOLS_STANDIN_CONTROL_ELEMENT_COLLECTION_H_

#include <mshtml.h>
#include <windows.h>

#include <span>
#include <vector>

#include "com_class.h"
#include "com_ptr.h"
#include "com_stubs.h"
#include "html_document.h"

namespace standin {

// An element collection over a list of page nodes that is fixed when it is made; subsets built by
// item and tags share the same document.
class ElementCollection final
    : public DispatchClass<ElementCollection, Stubs<IHTMLElementCollection>> {
 public:
  ElementCollection(ComPtr<HtmlDocument> document, std::vector<page::Node*> nodes)
      : document_(std::move(document)), nodes_(std::move(nodes)) {}
  // The late-bound members (length, item, tags), which DispatchClass looks up by name and DISPID.
  static std::span<const DispatchMember<ElementCollection>> DispatchMembers();

  HRESULT STDMETHODCALLTYPE toString(BSTR* out) override;
  HRESULT STDMETHODCALLTYPE get_length(LONG* out) override;
  HRESULT STDMETHODCALLTYPE get__newEnum(IUnknown** out) override;
  HRESULT STDMETHODCALLTYPE item(VARIANT name, VARIANT index, IDispatch** out) override;
  HRESULT STDMETHODCALLTYPE tags(VARIANT tag, IDispatch** out) override;

 private:
  // The document that turns each node into its element object and keeps those objects.
  ComPtr<HtmlDocument> document_;
  // The nodes in the order they were given; the collection does not own them.
  std::vector<page::Node*> nodes_;
};

}  // namespace standin

#endif  // TESSEL_TOOLS_STANDIN_CONTROL_ELEMENT_COLLECTION_H_
