// The stand-in's enumerators (IEnumVARIANT for a collection's _newEnum, IEnumTravelLogEntry for
// the travel log) in one template: a fixed list of objects and a position. Next hands out new
// references, Skip and Reset move the position, and Clone copies the list and the position.
#ifndef TESSEL_TOOLS_STANDIN_CONTROL_LIST_ENUMERATOR_H_
#define TESSEL_TOOLS_STANDIN_CONTROL_LIST_ENUMERATOR_H_

#include <oaidl.h>
#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "base/win/com_ptr.h"
#include "com_class.h"

namespace standin {

namespace detail {

// How one item is written to the caller's array: as itself, or as a VT_DISPATCH variant.
template <class Item>
void HandOut(const base::win::ComPtr<Item>& item, Item** out) noexcept {
  static_cast<void>(item.CopyTo(out));
}

inline void HandOut(const base::win::ComPtr<IDispatch>& item, VARIANT* out) noexcept {
  ::VariantInit(out);
  V_VT(out) = VT_DISPATCH;
  static_cast<void>(item.CopyTo(&V_DISPATCH(out)));
}

}  // namespace detail

template <class Enum, class Item, class Element>
class ListEnumerator final : public ComClass<ListEnumerator<Enum, Item, Element>, Enum> {
 public:
  explicit ListEnumerator(std::vector<base::win::ComPtr<Item>> items, std::size_t next = 0)
      : items_(std::move(items)), next_(std::min(next, items_.size())) {}

  HRESULT STDMETHODCALLTYPE Next(ULONG count, Element* out, ULONG* fetched) override {
    if (!out) return E_POINTER;
    ULONG given = 0;
    while (given < count && next_ < items_.size()) detail::HandOut(items_[next_++], &out[given++]);
    if (fetched) *fetched = given;
    return given == count ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Skip(ULONG count) override {
    next_ = std::min<std::size_t>(items_.size(), next_ + count);
    return next_ < items_.size() ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Reset() override {
    next_ = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Clone(Enum** out) override {
    if (!out) return E_POINTER;
    *out = base::win::MakeCom<ListEnumerator>(items_, next_).Detach();
    return S_OK;
  }

 private:
  std::vector<base::win::ComPtr<Item>> items_;
  std::size_t next_;
};

using VariantEnumerator = ListEnumerator<IEnumVARIANT, IDispatch, VARIANT>;

}  // namespace standin

#endif  // TESSEL_TOOLS_STANDIN_CONTROL_LIST_ENUMERATOR_H_
