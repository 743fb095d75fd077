// libFuzzer target: the decoder and the relocator on arbitrary bytes, in both modes. They must
// never read past the input, and what they accept must stay within their stated bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "hook/instruction_decoder.h"
#include "hook/prologue_relocator.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> code(data, size);
  for (const hook::CpuMode mode : {hook::CpuMode::kX86, hook::CpuMode::kX64}) {
    hook::Instruction instruction;
    if (hook::DecodeInstruction(code, mode, instruction) == hook::Error::kOk &&
        (instruction.length == 0 || instruction.length > size || instruction.length > 15)) {
      std::abort();
    }
    hook::RelocatedPrologue prologue;
    if (hook::RelocatePrologue(code, 0x10000000, 0x10100000, mode, prologue) == hook::Error::kOk &&
        (prologue.patch_length < 5 || prologue.patch_length > size ||
         prologue.moved_length > prologue.patch_length ||
         prologue.code_length > prologue.code.size())) {
      std::abort();
    }
  }
  return 0;
}
