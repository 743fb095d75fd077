// Favicon downloads: each on a worker thread of its own, into a temporary file, handed to the
// hosting window (0x9422) only when a file of a sane size arrived. A failed, refused or oversized
// download ends on the worker, its file deleted; the view neither waits for nor hears of it.
#ifndef TESSEL_HOSTING_WINDOW_FAVICON_DOWNLOAD_H_
#define TESSEL_HOSTING_WINDOW_FAVICON_DOWNLOAD_H_

#include <windows.h>

#include <cstdint>
#include <string>

namespace favicon_download {

// Icon files larger than this are refused (the largest usual .ico, all sizes, is far smaller).
inline constexpr std::uint64_t kMaxIconBytes = 1024 * 1024;
// Prefix of the temporary files ("tslXXXX.tmp").
inline constexpr wchar_t kTempPrefix[] = L"tsl";

// Any thread: starts downloading url for the hosting window. False when no download was started
// (no temporary file could be made, or no thread).
bool Start(HWND window, std::int32_t id, const std::wstring& url);

// Control thread, at 0x9422: whether path is one of the download files (an existing ".tmp").
[[nodiscard]] bool IsDownloadFile(const std::wstring& path);

}  // namespace favicon_download

#endif  // TESSEL_HOSTING_WINDOW_FAVICON_DOWNLOAD_H_
