// IEnumVARIANT over a fixed list of objects (what _newEnum of a collection gives).
#ifndef TESSEL_TOOLS_STANDIN_CONTROL_VARIANT_ENUMERATOR_H_
#define TESSEL_TOOLS_STANDIN_CONTROL_VARIANT_ENUMERATOR_H_

#include <oaidl.h>
#include <windows.h>

#include <vector>

#include "com_class.h"
#include "com_ptr.h"

namespace standin {

// Hands out the listed objects in order from one cursor, next_. Clone copies the list and the
// cursor, so the copy continues from the same place while the original keeps its own position.
class VariantEnumerator final : public ComClass<VariantEnumerator, IEnumVARIANT> {
 public:
  explicit VariantEnumerator(std::vector<ComPtr<IDispatch>> items) : items_(std::move(items)) {}

  HRESULT STDMETHODCALLTYPE Next(ULONG count, VARIANT* out, ULONG* fetched) override {
    if (!out) return E_POINTER;
    ULONG given = 0;
    // Fills at most count slots and stops early at the end of the list.
    while (given < count && next_ < items_.size()) {
      ::VariantInit(&out[given]);
      V_VT(&out[given]) = VT_DISPATCH;
      static_cast<void>(items_[next_++].CopyTo(&V_DISPATCH(&out[given])));
      ++given;
    }
    if (fetched) *fetched = given;
    // Fewer than requested gives S_FALSE. For example, with 3 items left, Next(5) sets *fetched to
    // 3 and returns S_FALSE.
    return given == count ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Skip(ULONG count) override {
    // The cursor is clamped to the list size, so skipping past the end leaves later Next calls
    // nothing to return.
    next_ = std::min<size_t>(items_.size(), next_ + count);
    return next_ < items_.size() ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Reset() override {
    next_ = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Clone(IEnumVARIANT** out) override {
    if (!out) return E_POINTER;
    auto copy = MakeCom<VariantEnumerator>(items_);
    copy->next_ = next_;
    *out = copy.Detach();
    return S_OK;
  }

 private:
  std::vector<ComPtr<IDispatch>> items_;
  // Index of the next item to hand out, from 0 up to items_.size().
  size_t next_ = 0;
};

}  // namespace standin

#endif  // TESSEL_TOOLS_STANDIN_CONTROL_VARIANT_ENUMERATOR_H_
