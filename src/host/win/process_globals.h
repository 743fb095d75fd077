// Values the process entry sets at start-up and other parts of the program read.
#ifndef TESSEL_HOST_WIN_PROCESS_GLOBALS_H_
#define TESSEL_HOST_WIN_PROCESS_GLOBALS_H_

#include <windows.h>

#include <cstdint>
#include <string>

namespace process_globals {

// The program's module handle, kept for window creation and for loading resources.
void SetModuleInstance(HINSTANCE instance) noexcept;
[[nodiscard]] HINSTANCE ModuleInstance() noexcept;
[[nodiscard]] HINSTANCE ResourceInstance() noexcept;

// The browser profile directory: from the switch "profilepath" in the cache-removal mode, from the
// browser's answer to ViewHostMsg_GetProfilePath in the engine-host mode. Empty until set; set once
// on the main thread before other threads read it.
void SetProfilePath(std::wstring path);
[[nodiscard]] const std::wstring& ProfilePath() noexcept;

// The browser's process id, read from the channel switch (engine-host mode).
void SetBrowserProcessId(std::int32_t process_id) noexcept;
[[nodiscard]] std::int32_t BrowserProcessId() noexcept;

// The page id the next new navigation takes (starts at 1). The browser replaces it with
// ViewMsg_SetNextPageId, also with a lower value. Any thread.
void SetNextPageId(std::int32_t next_page_id) noexcept;
[[nodiscard]] std::int32_t NextPageId() noexcept;

// While true (ViewMsg_SetDiscardCache), the engine's new cache entries are deleted instead of
// committed. Starts false. Any thread.
void SetDiscardCache(bool discard) noexcept;
[[nodiscard]] bool DiscardCache() noexcept;

// Whether the installed Internet Explorer is version 8 (set by the start-up environment probe;
// false until then). The User-Agent request header then gets the second product token.
void SetEngine8(bool engine8) noexcept;
[[nodiscard]] bool Engine8() noexcept;

}  // namespace process_globals

#endif  // TESSEL_HOST_WIN_PROCESS_GLOBALS_H_
