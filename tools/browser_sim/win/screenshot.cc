#include "tools/browser_sim/win/screenshot.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/win/dib_section.h"
#include "base/win/scoped_gdi_object.h"
#include "base/win/scoped_get_dc.h"
#include "base/win/scoped_handle.h"
#include "base/win/scoped_select_object.h"
#include "tools/browser_sim/png_writer.h"

namespace browser_sim {
namespace {

bool WriteFileBytes(const std::wstring& path, const std::string& bytes) {
  base::win::ScopedFileHandle file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr,
                                                 CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  DWORD written = 0;
  return ::WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                     nullptr) &&
         written == bytes.size();
}

// Wine copies what a thread painted to the X screen when the thread looks at its message queue,
// and child windows of other processes paint on their own threads: look at the queue (without
// taking anything from it, so that no task of this thread's loop runs here) for a moment.
void LetPaintingReachTheScreen() {
  for (int i = 0; i < 10; ++i) {
    MSG message;
    ::PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
    ::Sleep(25);
  }
}

BOOL CALLBACK RepaintIfForeign(HWND child, LPARAM) {
  DWORD process = 0;
  ::GetWindowThreadProcessId(child, &process);
  if (process != ::GetCurrentProcessId()) {
    ::RedrawWindow(child, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
  }
  return TRUE;
}

// Keeps a window above all others (on one X screen shared with other test programs' windows)
// while the screen is copied.
class Topmost {
 public:
  explicit Topmost(HWND window) noexcept : window_(window) {
    ::SetWindowPos(window_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
  }
  Topmost(const Topmost&) = delete;
  Topmost& operator=(const Topmost&) = delete;
  ~Topmost() {
    ::SetWindowPos(window_, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }

 private:
  HWND window_;
};

}  // namespace

bool WriteWindowPng(HWND window, const std::wstring& path,
                    const std::vector<ScreenPatch>& patches) {
  const Topmost topmost(window);
  ::RedrawWindow(window, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
  LetPaintingReachTheScreen();
  // Child windows of other processes paint again, last, so that where their drawing reaches this
  // process's view of the screen it is on top. (Under Wine it never does: those come as patches.)
  ::EnumChildWindows(window, &RepaintIfForeign, 0);
  LetPaintingReachTheScreen();

  RECT rect = {};
  if (!::GetWindowRect(window, &rect)) return false;
  const int screen_width = ::GetSystemMetrics(SM_CXSCREEN);
  const int screen_height = ::GetSystemMetrics(SM_CYSCREEN);
  rect.left = std::max<LONG>(rect.left, 0);
  rect.top = std::max<LONG>(rect.top, 0);
  rect.right = std::min<LONG>(rect.right, screen_width);
  rect.bottom = std::min<LONG>(rect.bottom, screen_height);
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  if (width <= 0 || height <= 0) return false;

  const base::win::ScopedGetDc screen(nullptr);
  if (!screen) return false;
  const base::win::ScopedDc memory(::CreateCompatibleDC(screen.Get()));
  if (!memory) return false;
  void* bits = nullptr;
  const base::win::ScopedBitmap bitmap =
      base::win::CreateTopDownDib32(screen.Get(), width, height, &bits);
  if (!bitmap || !bits) return false;
  {
    const base::win::ScopedSelectObject selection(memory.Get(), bitmap.Get());
    if (!::BitBlt(memory.Get(), 0, 0, width, height, screen.Get(), rect.left, rect.top, SRCCOPY)) {
      return false;
    }
  }
  ::GdiFlush();

  auto* const pixels = static_cast<std::uint8_t*>(bits);
  for (const ScreenPatch& patch : patches) {
    if (patch.bgrx.size() != static_cast<std::size_t>(patch.width) * patch.height * 4) continue;
    RECT area{patch.origin.x, patch.origin.y, patch.origin.x + patch.width,
              patch.origin.y + patch.height};
    if (!::IntersectRect(&area, &area, &patch.clip) || !::IntersectRect(&area, &area, &rect)) {
      continue;
    }
    for (LONG y = area.top; y < area.bottom; ++y) {
      const std::size_t from = (static_cast<std::size_t>(y - patch.origin.y) * patch.width +
                                (area.left - patch.origin.x)) *
                               4;
      const std::size_t to =
          (static_cast<std::size_t>(y - rect.top) * width + (area.left - rect.left)) * 4;
      std::memcpy(pixels + to, patch.bgrx.data() + from,
                  static_cast<std::size_t>(area.right - area.left) * 4);
    }
  }

  const auto* bgrx = static_cast<const std::uint8_t*>(bits);
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
  for (std::size_t pixel = 0; pixel < static_cast<std::size_t>(width) * height; ++pixel) {
    rgb[pixel * 3] = bgrx[pixel * 4 + 2];
    rgb[pixel * 3 + 1] = bgrx[pixel * 4 + 1];
    rgb[pixel * 3 + 2] = bgrx[pixel * 4];
  }
  const std::string png = EncodePng(width, height, rgb);
  return !png.empty() && WriteFileBytes(path, png);
}

}  // namespace browser_sim
