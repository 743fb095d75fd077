// Reading the arguments of an event fired through IDispatch::Invoke, which come last parameter
// first. An argument is read only when the call has exactly the count its event declares and the
// argument has the declared type: a control (or anything else that reaches the sink) that sends
// fewer, more or other arguments is never read past or through.
#ifndef TESSEL_BASE_WIN_DISPATCH_ARGUMENTS_H_
#define TESSEL_BASE_WIN_DISPATCH_ARGUMENTS_H_

#include <oaidl.h>

namespace base::win {

// The argument at position index (counted from the first, as the event declares them) when there
// are count of them and it has type vt; null otherwise.
[[nodiscard]] inline VARIANT* DispatchArgument(DISPPARAMS& params, UINT count, UINT index,
                                               VARTYPE vt) noexcept {
  if (params.cArgs != count || !params.rgvarg || index >= count) return nullptr;
  VARIANT* const arg = &params.rgvarg[count - 1 - index];
  return V_VT(arg) == vt ? arg : nullptr;
}

}  // namespace base::win

#endif  // TESSEL_BASE_WIN_DISPATCH_ARGUMENTS_H_
