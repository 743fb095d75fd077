/*
 * Maps each hook::Error value to a fixed English phrase. Every result is a string literal with
 * static storage, so callers may keep the pointer and must not free it.
 */
#include "hook/error.h"

namespace hook {

const char* ErrorText(Error error) noexcept {
  switch (error) {
    case Error::kOk:
      return "ok";
    // One text covers all three null cases, so a log line does not say which argument was null.
    case Error::kNullArgument:
      return "null pointer, function or replacement";
    case Error::kNoTransaction:
      return "the transaction is no longer open";
    case Error::kAlreadyAttached:
      return "the function is already intercepted";
    case Error::kNotAttached:
      return "no interception holds this pointer";
    case Error::kDuplicateOperation:
      return "the function is already part of this transaction";
    case Error::kUnreadable:
      return "the function's code is not readable";
    case Error::kIndirectionTooDeep:
      return "too many import jumps in a row";
    case Error::kUndecodable:
      return "an instruction the decoder does not know";
    case Error::kTruncated:
      return "the code ends inside an instruction";
    case Error::kUnsupportedBranch:
      return "a branch without a rel32 form (loop, jecxz, rel16)";
    case Error::kBranchIntoPatch:
      return "a branch lands inside the patched bytes";
    case Error::kPcCapture:
      return "call $+5 reads its own address";
    case Error::kFunctionTooShort:
      return "the function ends before five bytes";
    // Also what EncodeJumpRel32 returns when a patch jump on x86-64 cannot reach its target.
    case Error::kDisplacementOutOfRange:
      return "a relative operand cannot reach from the trampoline";
    case Error::kTrampolineTooLarge:
      return "the moved instructions do not fit a trampoline";
    case Error::kOutOfMemory:
      return "out of memory";
    case Error::kNoNearMemory:
      return "no trampoline memory within reach of the function";
    case Error::kNotWritable:
      return "the function's memory cannot be made writable";
    case Error::kThreadFailure:
      return "an enlisted thread could not be suspended or moved";
  }
  // Reached only for a value outside the named enumerators, such as static_cast<Error>(200), which
  // the uint8_t underlying type allows.
  return "unknown";
}

}  // namespace hook
