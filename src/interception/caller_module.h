// Whether a return address lies in a given loaded module: the replacements that treat urlmon.dll's
// own calls differently ask it about their caller.
#ifndef TESSEL_INTERCEPTION_CALLER_MODULE_H_
#define TESSEL_INTERCEPTION_CALLER_MODULE_H_

namespace interception {

// True when address lies strictly inside the loaded image of module (base and size from
// GetModuleInformation); false when the module is not loaded.
[[nodiscard]] bool IsInsideModule(const wchar_t* module, const void* address) noexcept;

[[nodiscard]] inline bool IsInsideUrlmon(const void* address) noexcept {
  return IsInsideModule(L"urlmon.dll", address);
}

}  // namespace interception

#endif  // TESSEL_INTERCEPTION_CALLER_MODULE_H_
