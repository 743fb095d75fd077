/*
 * Has a separate poster program post messages to a window. The window handle and each post's
 * message, wparam and lparam go on its command line as hex numbers, and the poster's exit code is
 * returned.
 */
#include "tests/support/foreign_post.h"

#include <cstdint>
#include <cwchar>
#include <string>

#include "tests/support/test_program.h"

namespace test_support {
namespace {

std::wstring Hex(std::uint64_t value) {
  wchar_t text[24];
  std::swprintf(text, 24, L"%llx", static_cast<unsigned long long>(value));
  return text;
}

}  // namespace

DWORD PostFromAnotherProcess(HWND window, const std::vector<WindowPost>& posts) {
  std::wstring arguments = Hex(reinterpret_cast<std::uintptr_t>(window));
  for (const WindowPost& post : posts) {
    // lparam is cast to an unsigned 64-bit value, so a negative value is printed in two's
    // complement.
    arguments += L" " + Hex(post.message) + L" " + Hex(post.wparam) + L" " +
                 Hex(static_cast<std::uint64_t>(post.lparam));
  }
  TestProgram::Options options;
  options.copy_to_fresh_directory = false;
  const std::unique_ptr<TestProgram> poster =
      TestProgram::Start(BuildTreePath(TESSEL_WINDOW_POSTER), arguments, options);
  // A failed start, or a 30 s time-out on the wait below, returns a code with the top bit set,
  // e.g. 0x80000102 for WAIT_TIMEOUT.
  if (!poster) return 0x80000000u | ::GetLastError();
  return poster->WaitForExit(30000).value_or(0x80000000u | WAIT_TIMEOUT);
}

}  // namespace test_support
