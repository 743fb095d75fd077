/*
 * Collects attach and detach requests while holding the interceptor's lock, prepares every patch
 * and trampoline ahead of time, and applies them all in one commit. Attach and Detach check their
 * arguments and queue Operations without touching live code, although an attach already reserves
 * and writes its trampoline slot in the pool. Commit makes every patch range writable, suspends
 * the enlisted threads and moves their instruction pointers out of the bytes being rewritten. It
 * then writes the patches and pointers, restores protections, flushes and resumes, and only then
 * updates the interceptor's live records. A failure before the writes undoes the suspensions and
 * protections and aborts, which releases the reserved slots.
 */
#include "hook/transaction.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

#include "hook/code_layout.h"
#include "hook/instruction_decoder.h"
#include "hook/prologue_relocator.h"

namespace hook {
namespace {

// Import stubs chain at most a few times (program stub, then a forwarding DLL's stub).
constexpr int kMaxImportHops = 4;
// Bytes read from a function: enough for the longest prologue the relocator takes.
constexpr std::size_t kCodeWindow = 32;
// ReadableCode treats this as the unit that readability can change at, so a read that stays inside
// one such span needs only one check.
constexpr std::uintptr_t kPageSize = 0x1000;

[[nodiscard]] const std::uint8_t* AsBytes(std::uintptr_t address) noexcept {
  return reinterpret_cast<const std::uint8_t*>(address);
}

// Stores two bytes at once where the address allows (x86 stores an aligned word atomically).
void StoreWord(std::uintptr_t address, const std::uint8_t* bytes) noexcept {
  // The bytes are copied into a local word so that the source needs no alignment; only the
  // destination's alignment decides which path is taken.
  std::uint16_t word = 0;
  std::memcpy(&word, bytes, sizeof(word));
  if (address % alignof(std::uint16_t) == 0) {
    std::atomic_ref<std::uint16_t>(*reinterpret_cast<std::uint16_t*>(address)).store(word);
  } else {
    std::memcpy(reinterpret_cast<void*>(address), bytes, sizeof(word));
  }
}

// A hot patch is written so that a thread which is not enlisted still sees whole instructions:
// the long jump goes into the padding before `mov edi, edi` turns into the short jump to it, and
// on the way back `mov edi, edi` returns first.
void WriteHotPatch(const PatchRecord& record, bool attach) noexcept {
  // Both arrays hold the padding bytes first and the function's first two bytes after them, in the
  // layout PrepareTrampoline copied and encoded.
  const auto* bytes = attach ? record.patch.data() : record.original.data();
  if (attach) {
    std::memcpy(reinterpret_cast<void*>(record.patch_address), bytes, kHotPatchPadLength);
    StoreWord(record.function, bytes + kHotPatchPadLength);
  } else {
    StoreWord(record.function, bytes + kHotPatchPadLength);
    std::memcpy(reinterpret_cast<void*>(record.patch_address), bytes, kHotPatchPadLength);
  }
}

}  // namespace

// A thread that already owns the interceptor returns at once with open_ false, so it does not
// block on the non-recursive mutex and does not clear the owner when this transaction ends.
Transaction::Transaction(Interceptor& interceptor) noexcept : interceptor_(interceptor) {
  if (interceptor_.owner_.load() == std::this_thread::get_id()) return;
  lock_ = std::unique_lock(interceptor_.mutex_);
  // owner_ is set only while the mutex is held, and Close resets it before unlocking.
  interceptor_.owner_.store(std::this_thread::get_id());
  open_ = true;
}

// After Commit or Abort, open_ is false and this call does nothing.
Transaction::~Transaction() { Abort(); }

Error Transaction::CheckOpen() const noexcept { return open_ ? Error::kOk : Error::kNoTransaction; }

// This is also run for a transaction that never opened: the lists are cleared, but the owner and
// the lock are left alone.
void Transaction::Close() noexcept {
  operations_.clear();
  threads_.clear();
  if (open_) {
    interceptor_.owner_.store(std::thread::id());
    lock_.unlock();
  }
  open_ = false;
}

// Only attach operations hold a slot of their own; a detach record carries the live record's slot,
// which must stay reserved, so the attach check skips it.
void Transaction::Abort() noexcept {
  if (!open_) return;
  for (const Operation& operation : operations_) {
    if (operation.attach && operation.record.slot != 0) {
      interceptor_.pool_.Release(operation.record.slot);
    }
  }
  Close();
}

Error Transaction::UpdateThread(void* thread) noexcept {
  if (const Error e = CheckOpen(); e != Error::kOk) return e;
  if (thread == nullptr) return Error::kNullArgument;
  // Handles are compared by value, so the same handle enlisted twice is kept only once.
  if (std::find(threads_.begin(), threads_.end(), thread) != threads_.end()) return Error::kOk;
  try {
    threads_.push_back(thread);
  } catch (const std::bad_alloc&) {
    return Error::kOutOfMemory;
  }
  return Error::kOk;
}

// Returns the full kCodeWindow when it is readable; otherwise the bytes up to the page end, if
// that span is shorter than the window and readable; otherwise an empty span. Example: a function
// at offset 0xFF0 of its page has 16 bytes to the page end, and those 16 are returned when the
// 32-byte window is not readable.
std::span<const std::uint8_t> Transaction::ReadableCode(std::uintptr_t function) noexcept {
  Platform& platform = interceptor_.platform_;
  if (platform.IsReadable(function, kCodeWindow)) return {AsBytes(function), kCodeWindow};
  // The function sits at the end of its readable memory: take what there is up to the page end.
  const std::size_t to_page_end = kPageSize - (function % kPageSize);
  if (to_page_end < kCodeWindow && platform.IsReadable(function, to_page_end)) {
    return {AsBytes(function), to_page_end};
  }
  return {};
}

// Follows up to kMaxImportHops import jumps and replaces function with each target. An instruction
// that fails to decode or is not an import jump ends the walk with kOk, leaving function at the
// last address reached.
Error Transaction::ResolveFunction(std::uintptr_t& function) noexcept {
  const CpuMode mode = interceptor_.mode_;
  for (int hop = 0; hop < kMaxImportHops; ++hop) {
    const std::span<const std::uint8_t> code = ReadableCode(function);
    if (code.empty()) return Error::kUnreadable;
    Instruction instruction;
    if (DecodeInstruction(code, mode, instruction) != Error::kOk || !instruction.is_import_jump) {
      return Error::kOk;
    }
    // On x64 the slot address is the instruction's end plus its displacement; on x86 the
    // displacement is itself the slot's address. Example: a 6-byte stub at 0x1000 with disp32
    // 0x2000 reads its target from 0x3006.
    const std::uintptr_t slot =
        mode == CpuMode::kX64
            ? function + instruction.length + static_cast<std::uintptr_t>(instruction.disp32)
            : static_cast<std::uintptr_t>(static_cast<std::uint32_t>(instruction.disp32));
    if (!interceptor_.platform_.IsReadable(slot, sizeof(std::uintptr_t))) {
      return Error::kUnreadable;
    }
    std::memcpy(&function, AsBytes(slot), sizeof(function));
  }
  // Reached only when every one of the kMaxImportHops reads found yet another import jump.
  return Error::kIndirectionTooDeep;
}

// Fills record with the bytes to write, the bytes to restore and the trampoline address. Only the
// pool path reserves a slot, and every refusal after that reservation releases it through refuse.
Error Transaction::PrepareTrampoline(std::uintptr_t function, PatchRecord& record) noexcept {
  Platform& platform = interceptor_.platform_;
  const CpuMode mode = interceptor_.mode_;
  const std::span<const std::uint8_t> code = ReadableCode(function);
  if (code.empty()) return Error::kUnreadable;
  record.function = function;
  const auto replacement = reinterpret_cast<std::uintptr_t>(record.replacement);

  // Checking function >= kHotPatchPadLength keeps the subtraction from wrapping before the padding
  // is read.
  if (mode == CpuMode::kX86 && function >= kHotPatchPadLength &&
      platform.IsReadable(function - kHotPatchPadLength, kHotPatchPadLength)) {
    const std::span<const std::uint8_t, kHotPatchPadLength> before(
        AsBytes(function - kHotPatchPadLength), kHotPatchPadLength);
    if (HasHotPatchArea(before, code)) {
      // Past `mov edi, edi` (a two-byte no-op) the function is untouched: that is the trampoline.
      record.hot_patch = true;
      record.patch_address = function - kHotPatchPadLength;
      record.patch_length = kHotPatchLength;
      std::memcpy(record.original.data(), AsBytes(record.patch_address), kHotPatchLength);
      EncodeHotPatch(function, replacement, std::span(record.patch).first<kHotPatchLength>());
      // record.slot is not set on this path; Abort and Attach release a slot only when it is
      // nonzero.
      record.trampoline = function + 2;
      return Error::kOk;
    }
  }

  const std::uintptr_t slot = interceptor_.pool_.Reserve(function);
  if (slot == 0) return Error::kNoNearMemory;
  const auto refuse = [&](Error e) {
    interceptor_.pool_.Release(slot);
    return e;
  };
  // record.prologue then supplies the code that is placed at the start of the slot and the
  // patch_length of bytes that the patch replaces.
  if (const Error e = RelocatePrologue(code, function, slot, mode, record.prologue);
      e != Error::kOk) {
    return refuse(e);
  }
  std::array<std::uint8_t, kSlotSize> slot_code;
  slot_code.fill(0xCC);
  std::memcpy(slot_code.data(), record.prologue.code.data(), record.prologue.code_length);
  // On x86 the patch jumps straight to the replacement, since InReach treats every x86 address as
  // reachable.
  std::uintptr_t jump_target = replacement;
  if (mode == CpuMode::kX64) {
    // The 5-byte patch reaches only +-2 GB: it jumps to the relay beside the trampoline, which
    // jumps on to the replacement wherever that is.
    EncodeAbsoluteJump64(replacement,
                         std::span(slot_code).subspan(kRelayOffset).first<kAbsoluteJump64Length>());
    jump_target = slot + kRelayOffset;
  }
  record.patch.fill(0xCC);  // int3 over the rest of the overwritten instructions
  if (const Error e = EncodeJumpRel32(function, jump_target, mode,
                                      std::span(record.patch).first<kJumpRel32Length>());
      e != Error::kOk) {
    return refuse(e);
  }
  // The patch covers prologue.patch_length bytes, which may be more than the jump itself; the
  // bytes past the jump are the int3 filled in above.
  record.patch_address = function;
  record.patch_length = record.prologue.patch_length;
  std::memcpy(record.original.data(), AsBytes(function), record.patch_length);
  if (!interceptor_.pool_.Write(slot, slot_code)) return refuse(Error::kNotWritable);
  record.slot = slot;
  // A nonzero slot marks a reservation that Abort or a failed Attach must release; trampoline is
  // the value *real receives at the commit.
  record.trampoline = slot;
  return Error::kOk;
}

// Changes the protection and puts it back at once, so that a range Commit could not make writable
// is refused at Attach or Detach time; no byte is written.
Error Transaction::ProbeWritable(const PatchRecord& record) noexcept {
  Platform& platform = interceptor_.platform_;
  std::uint32_t previous = 0;
  if (!platform.MakeWritable(record.patch_address, record.patch_length, previous)) {
    return Error::kNotWritable;
  }
  if (!platform.RestoreProtection(record.patch_address, record.patch_length, previous)) {
    return Error::kNotWritable;
  }
  return Error::kOk;
}

// push_back is the step that can throw; turning bad_alloc into kOutOfMemory keeps the noexcept
// callers from terminating.
Error Transaction::AddOperation(Operation&& operation) noexcept {
  try {
    operations_.push_back(std::move(operation));
  } catch (const std::bad_alloc&) {
    return Error::kOutOfMemory;
  }
  return Error::kOk;
}

Error Transaction::Attach(void** real, void* replacement) noexcept {
  if (const Error e = CheckOpen(); e != Error::kOk) return e;
  if (real == nullptr || *real == nullptr || replacement == nullptr) return Error::kNullArgument;
  Operation operation;
  operation.attach = true;
  operation.pointer = real;
  // The unresolved *real is kept, so a Detach restores the stub's address rather than the resolved
  // function.
  operation.record.original_pointer = *real;
  operation.record.replacement = replacement;

  auto function = reinterpret_cast<std::uintptr_t>(*real);
  if (const Error e = ResolveFunction(function); e != Error::kOk) return e;
  // Both checks compare resolved addresses, so two stubs that lead to one function count as the
  // same function.
  for (const PatchRecord& live : interceptor_.live_) {
    if (live.function == function) return Error::kAlreadyAttached;
  }
  for (const Operation& other : operations_) {
    if (other.record.function == function || other.pointer == real) {
      return Error::kDuplicateOperation;
    }
  }
  if (const Error e = PrepareTrampoline(function, operation.record); e != Error::kOk) return e;
  // The slot is read here because operation must not be read after it is moved from.
  const std::uintptr_t slot = operation.record.slot;
  Error e = ProbeWritable(operation.record);
  if (e == Error::kOk) e = AddOperation(std::move(operation));
  if (e != Error::kOk && slot != 0) interceptor_.pool_.Release(slot);
  return e;
}

Error Transaction::Detach(void** real, void* replacement) noexcept {
  if (const Error e = CheckOpen(); e != Error::kOk) return e;
  if (real == nullptr || *real == nullptr || replacement == nullptr) return Error::kNullArgument;
  const auto trampoline = reinterpret_cast<std::uintptr_t>(*real);
  // The live record is found by the trampoline *real now holds together with the replacement, so a
  // pointer not set by a committed Attach, or a different replacement, gives kNotAttached.
  const auto live = std::find_if(
      interceptor_.live_.begin(), interceptor_.live_.end(), [&](const PatchRecord& record) {
        return record.trampoline == trampoline && record.replacement == replacement;
      });
  if (live == interceptor_.live_.end()) return Error::kNotAttached;
  for (const Operation& other : operations_) {
    if (other.record.function == live->function || other.pointer == real) {
      return Error::kDuplicateOperation;
    }
  }
  if (const Error e = ProbeWritable(*live); e != Error::kOk) return e;
  Operation operation;
  operation.attach = false;
  operation.pointer = real;
  // The copy carries the live slot; Abort skips it because attach is false, and Commit erases the
  // live record by function without releasing that slot.
  operation.record = *live;
  return AddOperation(std::move(operation));
}

// count is how many operations had their protection changed; Commit passes i when the change fails
// partway.
void Transaction::RestoreProtections(std::size_t count) noexcept {
  // Newest first: when two patches share a page, the later one saw the page already writable,
  // and only the first one's record holds what the page was before the commit.
  for (std::size_t i = count; i-- > 0;) {
    const PatchRecord& record = operations_[i].record;
    (void)interceptor_.platform_.RestoreProtection(record.patch_address, record.patch_length,
                                                   operations_[i].previous_protection);
  }
}

// Every instruction pointer is read before any is set, so a failed read changes nothing. The
// operations are then asked in order, and the first one that moves an address decides its new
// place; an unmoved thread is left alone.
Error Transaction::MoveThreads(std::span<void* const> threads,
                               std::span<std::uintptr_t> ips) noexcept {
  Platform& platform = interceptor_.platform_;
  for (std::size_t t = 0; t < threads.size(); ++t) {
    if (!platform.GetInstructionPointer(threads[t], ips[t])) return Error::kThreadFailure;
  }
  for (std::size_t t = 0; t < threads.size(); ++t) {
    std::uintptr_t moved = ips[t];
    for (const Operation& operation : operations_) {
      moved = operation.attach ? operation.record.IpAfterPatch(ips[t])
                               : operation.record.IpAfterUnpatch(ips[t]);
      if (moved != ips[t]) break;
    }
    if (moved == ips[t]) continue;
    if (!platform.SetInstructionPointer(threads[t], moved)) {
      // Put back the threads already moved: their new places are not valid until the commit.
      for (std::size_t back = 0; back < t; ++back) {
        (void)platform.SetInstructionPointer(threads[back], ips[back]);
      }
      return Error::kThreadFailure;
    }
  }
  return Error::kOk;
}

Error Transaction::Commit() noexcept {
  if (const Error e = CheckOpen(); e != Error::kOk) return e;
  Platform& platform = interceptor_.platform_;

  // Everything that allocates happens before any thread is suspended: a suspended thread may
  // hold the heap's lock.
  std::vector<void*> suspended;
  std::vector<std::uintptr_t> ips;
  try {
    interceptor_.live_.reserve(interceptor_.live_.size() + operations_.size());
    suspended.reserve(threads_.size());
    ips.resize(threads_.size());
  } catch (const std::bad_alloc&) {
    Abort();
    return Error::kOutOfMemory;
  }

  // Each operation's old protection is kept in previous_protection; on failure only the first i
  // operations, whose protection changed, are put back.
  for (std::size_t i = 0; i < operations_.size(); ++i) {
    Operation& operation = operations_[i];
    if (!platform.MakeWritable(operation.record.patch_address, operation.record.patch_length,
                               operation.previous_protection)) {
      RestoreProtections(i);
      Abort();
      return Error::kNotWritable;
    }
  }
  // Undoes the setup in reverse: resumes the threads, restores every protection, then Abort
  // releases the reserved slots.
  const auto fail = [&](Error e) {
    for (void* thread : suspended) platform.ResumeThread(thread);
    RestoreProtections(operations_.size());
    Abort();
    return e;
  };
  for (void* thread : threads_) {
    // The calling thread is never suspended and never added to suspended, so MoveThreads leaves
    // its instruction pointer alone.
    if (platform.IsCurrentThread(thread)) continue;
    if (!platform.SuspendThread(thread)) return fail(Error::kThreadFailure);
    suspended.push_back(thread);
  }
  if (const Error e = MoveThreads(suspended, ips); e != Error::kOk) return fail(e);

  for (const Operation& operation : operations_) {
    const PatchRecord& record = operation.record;
    void* const destination = reinterpret_cast<void*>(record.patch_address);
    if (operation.attach) {
      // The pointer first: a replacement may run the moment the patch is in place.
      *operation.pointer = reinterpret_cast<void*>(record.trampoline);
      if (record.hot_patch) {
        WriteHotPatch(record, true);
      } else {
        std::memcpy(destination, record.patch.data(), record.patch_length);
      }
    } else {
      // A detach restores the bytes before the pointer, the reverse of the order used for an
      // attach.
      if (record.hot_patch) {
        WriteHotPatch(record, false);
      } else {
        std::memcpy(destination, record.original.data(), record.patch_length);
      }
      *operation.pointer = record.original_pointer;
    }
  }
  // No step from here returns an error, so once bytes are written the commit runs to the end.
  RestoreProtections(operations_.size());
  for (const Operation& operation : operations_) {
    platform.FlushInstructionCache(operation.record.patch_address, operation.record.patch_length);
  }
  for (void* thread : suspended) platform.ResumeThread(thread);

  // live_ changes only after the threads are resumed; a detach removes the record it found by
  // function.
  std::vector<PatchRecord>& live = interceptor_.live_;
  for (const Operation& operation : operations_) {
    if (operation.attach) {
      live.push_back(operation.record);  // capacity reserved above
    } else {
      // The slot is retired, not released: a thread may still be on its way through it.
      std::erase_if(live, [&](const PatchRecord& record) {
        return record.function == operation.record.function;
      });
    }
  }
  // Close, unlike Abort, keeps every slot reserved, because the committed trampolines are now
  // live.
  Close();
  return Error::kOk;
}

}  // namespace hook
