// Fetches one address through urlmon on a worker thread, the way the control's own download
// does (so cookies, the cache, the user agent and the host's interceptions are on the path),
// and posts the result to the control's window. Responses that are downloads (a
// Content-Disposition of attachment, or a type the control does not display) are stopped at the
// headers.
#ifndef TESSEL_TOOLS_STANDIN_CONTROL_PAGE_LOADER_H_
#define TESSEL_TOOLS_STANDIN_CONTROL_PAGE_LOADER_H_

#include <windows.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace standin {

struct LoadRequest {
  std::wstring url;
  std::optional<std::string> post_data;
  std::wstring headers;  // extra request headers, "Name: value\r\n" each
  std::wstring referrer;
  bool no_cache = false;     // a complete refresh
  bool subresource = false;  // an image: never a download
  uint32_t frame_id = 0;     // who asked, for the receiver
  uint32_t navigation_id = 0;
};

struct LoadResult {
  LoadRequest request;
  HRESULT bind_result = S_OK;  // of the binding; a failure without a response is a network error
  DWORD status = 0;            // HTTP status, 0 when there was no HTTP response
  std::wstring final_url;      // after redirects
  std::wstring content_type;   // the header, as sent
  std::wstring disposition;    // Content-Disposition
  std::wstring raw_headers;
  std::string body;
  bool is_download = false;  // stopped at the headers: the response is a file to save

  [[nodiscard]] bool HasResponse() const noexcept { return status != 0; }
  // The charset parameter of the Content-Type header, or empty.
  [[nodiscard]] std::wstring Charset() const;
};

// The window message the result arrives with; lParam is a LoadResult* the receiver takes over
// (TakeLoadResult).
inline constexpr UINT kLoadFinishedMessage = WM_APP + 0x51;

// Starts the fetch; the result is posted to window (deleted by the loader when the window is
// gone). Returns false when no thread could be started.
[[nodiscard]] bool StartLoad(LoadRequest request, HWND window);
[[nodiscard]] std::unique_ptr<LoadResult> TakeLoadResult(LPARAM lparam) noexcept;
// Posts a result made without fetching (about:, res:, a page shown again); false when the window
// is gone (the result is then freed).
bool PostLoadResult(std::unique_ptr<LoadResult> result, HWND window) noexcept;

// Whether a response with these headers is a download rather than a page to show.
[[nodiscard]] bool IsDownloadResponse(std::wstring_view content_type,
                                      std::wstring_view disposition) noexcept;

}  // namespace standin

#endif  // TESSEL_TOOLS_STANDIN_CONTROL_PAGE_LOADER_H_
