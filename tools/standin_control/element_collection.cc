/*
 * Serves a fixed list of page nodes to scripts and COM callers, both through the
 * IHTMLElementCollection methods and through a name-to-handler table used by late-bound calls.
 * Each node is turned into an element object by the owning document when it is returned. Lookups
 * by id or name, and filters by tag, build new collections over subsets of the same nodes.
 */
#include "element_collection.h"

#include "bstr.h"
#include "dispatch_helpers.h"
#include "html_element.h"
#include "text.h"
#include "variant.h"
#include "variant_enumerator.h"

namespace standin {
namespace {

// A null result slot means the caller wants no value, so success is reported without copying the
// object.
HRESULT ReturnDispatch(const ComPtr<IDispatch>& object, VARIANT* result) {
  if (!result) return S_OK;
  V_VT(result) = VT_DISPATCH;
  return object.CopyTo(&V_DISPATCH(result));
}

}  // namespace

std::span<const DispatchMember<ElementCollection>> ElementCollection::DispatchMembers() {
  // Each entry gives a script name, its DISPID and a handler; "item" uses DISPID_VALUE, so calling
  // the collection itself, as in all("x"), lands here.
  static constexpr DispatchMember<ElementCollection> kMembers[] = {
      {L"length", 1,
       [](ElementCollection& c, WORD, DISPPARAMS&, VARIANT* out) {
         return ReturnLongVariant(static_cast<long>(c.nodes_.size()), out);
       }},
      {L"item", DISPID_VALUE,
       [](ElementCollection& c, WORD, DISPPARAMS& params, VARIANT* out) {
         // Absent arguments are passed as a VT_EMPTY variant, so item always receives two
         // variants.
         VARIANT missing;
         ::VariantInit(&missing);
         VARIANT* name = Argument(params, 0);
         VARIANT* index = Argument(params, 1);
         ComPtr<IDispatch> found;
         const HRESULT hr = c.item(name ? *name : missing, index ? *index : missing, found.Put());
         return FAILED(hr) ? hr : ReturnDispatch(found, out);
       }},
      {L"tags", 2,
       [](ElementCollection& c, WORD, DISPPARAMS& params, VARIANT* out) {
         VARIANT* tag = Argument(params, 0);
         // tags needs its one argument; without it the call fails with DISP_E_BADPARAMCOUNT.
         if (!tag) return DISP_E_BADPARAMCOUNT;
         ComPtr<IDispatch> found;
         const HRESULT hr = c.tags(*tag, found.Put());
         return FAILED(hr) ? hr : ReturnDispatch(found, out);
       }},
  };
  return kMembers;
}

HRESULT ElementCollection::toString(BSTR* out) {
  return ReturnBstr(std::wstring_view(L"[object]"), out);
}

HRESULT ElementCollection::get_length(LONG* out) {
  if (!out) return E_POINTER;
  *out = static_cast<LONG>(nodes_.size());
  return S_OK;
}

// The enumerator gets a snapshot of the element objects as they are now; changes made to the page
// later do not reach it.
HRESULT ElementCollection::get__newEnum(IUnknown** out) {
  if (!out) return E_POINTER;
  std::vector<ComPtr<IDispatch>> items;
  for (page::Node* node : nodes_) {
    items.push_back(document_->ElementFor(node).As<IDispatch>());
  }
  *out = static_cast<IEnumVARIANT*>(MakeCom<VariantEnumerator>(std::move(items)).Detach());
  return S_OK;
}

HRESULT ElementCollection::item(VARIANT name, VARIANT index, IDispatch** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // When name yields text, the nodes whose id or name attribute equals it are matched. No match
  // gives S_OK with null. An index picks one match, and an index out of range gives null. A single
  // match returns the element; several return a new collection. With two nodes whose id is "x",
  // item("x") has length 2, item("x", 1) is the second node, and item("x", 5) is null.
  if (const std::optional<std::wstring> text = VariantText(&name)) {
    std::vector<page::Node*> matches;
    for (page::Node* node : nodes_) {
      const std::u16string* id = node->FindAttribute(u"id");
      const std::u16string* n = node->FindAttribute(u"name");
      if ((id && AsWide(*id) == *text) || (n && AsWide(*n) == *text)) matches.push_back(node);
    }
    if (matches.empty()) return S_OK;
    if (const std::optional<long> i = VariantLong(&index)) {
      if (*i < 0 || static_cast<size_t>(*i) >= matches.size()) return S_OK;
      return document_->ElementFor(matches[static_cast<size_t>(*i)])
          ->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(out));
    }
    if (matches.size() == 1) {
      return document_->ElementFor(matches[0])
          ->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(out));
    }
    *out = static_cast<IHTMLElementCollection*>(
        MakeCom<ElementCollection>(document_, std::move(matches)).Detach());
    return S_OK;
  }
  // Otherwise name is read as a position in this collection; a negative, too large or non-numeric
  // value returns S_OK with null.
  const std::optional<long> i = VariantLong(&name);
  if (!i || *i < 0 || static_cast<size_t>(*i) >= nodes_.size()) return S_OK;
  return document_->ElementFor(nodes_[static_cast<size_t>(*i)])
      ->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(out));
}

// Always returns a collection, possibly empty, when the tag is text; a tag that is not text gives
// E_INVALIDARG.
HRESULT ElementCollection::tags(VARIANT tag, IDispatch** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  const std::optional<std::wstring> name = VariantText(&tag);
  if (!name) return E_INVALIDARG;
  std::vector<page::Node*> matches;
  for (page::Node* node : nodes_) {
    if (node->Is(AsU16(*name))) matches.push_back(node);
  }
  *out = static_cast<IHTMLElementCollection*>(
      MakeCom<ElementCollection>(document_, std::move(matches)).Detach());
  return S_OK;
}

}  // namespace standin
