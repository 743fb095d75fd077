#include "base/win/lazy_tls_slot.h"

#include "base/logging.h"
#include "base/win/exit_callback_registry.h"

namespace base {

DWORD LazyTlsSlot::Slot() noexcept {
  if (state_.load(std::memory_order_acquire) == kCreated) return slot_;
  int expected = kNone;
  if (state_.compare_exchange_strong(expected, kCreating, std::memory_order_acq_rel)) {
    slot_ = ::TlsAlloc();
    CheckNe(slot_, TLS_OUT_OF_INDEXES, "slot_ != TLS_OUT_OF_INDEXES");
    state_.store(kCreated, std::memory_order_release);
    ExitCallbackRegistry::RegisterCallback(&LazyTlsSlot::Free, this);
    return slot_;
  }
  // Another thread is creating the slot: give up the time slice until it is there.
  while (state_.load(std::memory_order_acquire) != kCreated) ::Sleep(0);
  return slot_;
}

void LazyTlsSlot::Free(void* self) noexcept {
  auto* slot = static_cast<LazyTlsSlot*>(self);
  ::TlsFree(slot->slot_);
  slot->slot_ = TLS_OUT_OF_INDEXES;
  // A later user (a new registry's era, a test) allocates a fresh slot.
  slot->state_.store(kNone, std::memory_order_release);
}

void* LazyTlsSlot::Get() noexcept { return ::TlsGetValue(Slot()); }

void LazyTlsSlot::Set(void* value) noexcept {
  if (!::TlsSetValue(Slot(), value)) Log(LOG_FATAL) << "Failed to TlsSetValue().";
}

}  // namespace base
