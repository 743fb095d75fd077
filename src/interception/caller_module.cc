/*
 * Tests whether an address falls inside the image of a module that is already loaded, looked up by
 * name. It gives false when the module is absent or its information cannot be read.
 */
#include "interception/caller_module.h"

#include <psapi.h>
#include <windows.h>

#include <cstdint>

namespace interception {

bool IsInsideModule(const wchar_t* module, const void* address) noexcept {
  const HMODULE handle = ::GetModuleHandleW(module);
  if (handle == nullptr) return false;
  MODULEINFO info{};
  if (!::GetModuleInformation(::GetCurrentProcess(), handle, &info, sizeof(info))) return false;
  const auto base = reinterpret_cast<std::uintptr_t>(info.lpBaseOfDll);
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  return at > base && at < base + info.SizeOfImage;
}

}  // namespace interception
