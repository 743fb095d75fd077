// tessel_window_poster: posts window messages from a process of its own, as any other program on
// the desktop could.
//
//   tessel_window_poster <window> (<message> <wParam> <lParam>)...   all numbers in hexadecimal
//
// Exit code 0 when every post was accepted, 2 for bad arguments, 3 when a post failed.
#include <windows.h>

#include <cstdlib>

int main(int argc, char** argv) {
  if (argc < 2 || (argc - 2) % 3 != 0) return 2;
  const auto window = reinterpret_cast<HWND>(std::strtoull(argv[1], nullptr, 16));
  for (int i = 2; i + 2 < argc; i += 3) {
    const auto message = static_cast<UINT>(std::strtoul(argv[i], nullptr, 16));
    const auto wparam = static_cast<WPARAM>(std::strtoull(argv[i + 1], nullptr, 16));
    const auto lparam = static_cast<LPARAM>(std::strtoull(argv[i + 2], nullptr, 16));
    if (!::PostMessageW(window, message, wparam, lparam)) return 3;
  }
  return 0;
}
