// Why an interception operation was refused, as a value.
#ifndef TESSEL_HOOK_ERROR_H_
#define TESSEL_HOOK_ERROR_H_

#include <cstdint>

namespace hook {

enum class Error : std::uint8_t {
  kOk,
  // Arguments and transaction state.
  kNullArgument,        // the pointer, the function or the replacement is null
  kNoTransaction,       // the transaction was already committed or aborted
  kAlreadyAttached,     // this library already patched the function
  kNotAttached,         // detach of a pointer that no live interception of this library holds
  kDuplicateOperation,  // the same function or pointer appears twice in one transaction
  kUnreadable,          // the function's bytes (or an import slot on the way) are not readable
  kIndirectionTooDeep,  // a chain of `jmp [slot]` stubs longer than the library follows
  // What the decoder and relocator will not move.
  kUndecodable,        // an opcode outside the decoded set (VEX/EVEX/XOP, 3DNow!, invalid)
  kTruncated,          // the readable bytes end inside an instruction
  kUnsupportedBranch,  // loop/jrcxz or an operand-size-prefixed branch: no rel32 form to move it to
  kBranchIntoPatch,    // a branch lands inside the bytes the patch overwrites
  kPcCapture,          // `call $+5`: the pushed address is data and would point into the trampoline
  kFunctionTooShort,   // the function ends before five bytes and no padding follows
  kDisplacementOutOfRange,  // a moved rel32 or RIP-relative operand cannot reach its target
  kTrampolineTooLarge,      // the moved instructions do not fit in one trampoline slot
  // Memory.
  kOutOfMemory,    // bookkeeping for the transaction could not be allocated
  kNoNearMemory,   // no trampoline memory within reach of the function
  kNotWritable,    // the function's page cannot be made writable
  kThreadFailure,  // an enlisted thread could not be suspended or its context read/written
};

// A short English description, for logs and test messages.
[[nodiscard]] const char* ErrorText(Error error) noexcept;

}  // namespace hook

#endif  // TESSEL_HOOK_ERROR_H_
