#include "embedding/win/x_wnd_proc_thunk.h"

#include <cstdint>

#include "embedding/window_thunk_code.h"

#if !defined(__i386__) && !defined(__x86_64__)
#error "Window thunks exist for x86 and x86-64 only."
#endif

bool XWndProcThunk::WriteCode() noexcept {
  const auto owner = reinterpret_cast<std::uintptr_t>(owner_);
  const auto target = reinterpret_cast<std::uintptr_t>(target_);
  ExecutableCode code;
#if defined(__i386__)
  if (!code.Reserve(kX86WindowThunkSize)) return false;
  const auto bytes =
      MakeX86WindowThunk(static_cast<std::uint32_t>(code.address()),
                         static_cast<std::uint32_t>(owner), static_cast<std::uint32_t>(target));
#else
  if (!code.Reserve(kX64WindowThunkSize)) return false;
  const auto bytes = MakeX64WindowThunk(owner, target);
#endif
  if (!code.Write(bytes)) return false;
  code_ = std::move(code);
  return true;
}

WNDPROC XWndProcThunk::code() const noexcept { return reinterpret_cast<WNDPROC>(code_.address()); }
