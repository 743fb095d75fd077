// The object an event-handler property (onclick) holds when the page set one: calling it does
// nothing (the stand-in runs no script), but it is there, as a VT_DISPATCH.
#ifndef TESSEL_TOOLS_STANDIN_CONTROL_SCRIPT_FUNCTION_H_
#define TESSEL_TOOLS_STANDIN_CONTROL_SCRIPT_FUNCTION_H_

#include <oaidl.h>
#include <windows.h>

#include <span>
#include <string>

#include "com_class.h"
#include "dispatch_helpers.h"

namespace standin {

class ScriptFunction final : public DispatchClass<ScriptFunction, IDispatch> {
 public:
  explicit ScriptFunction(std::wstring source) : source_(std::move(source)) {}
  static std::span<const DispatchMember<ScriptFunction>> DispatchMembers() {
    static constexpr DispatchMember<ScriptFunction> kMembers[] = {
        {L"toString", DISPID_VALUE,
         [](ScriptFunction& f, WORD, DISPPARAMS&, VARIANT* out) {
           return ReturnStringVariant(f.source_, out);
         }},
    };
    return kMembers;
  }

 private:
  std::wstring source_;
};

}  // namespace standin

#endif  // TESSEL_TOOLS_STANDIN_CONTROL_SCRIPT_FUNCTION_H_
