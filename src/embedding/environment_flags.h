// The process-wide environment flags: which Windows and which installed Internet Explorer the
// program runs with, decided from the version numbers the system reports. Several features depend
// on them (optical zoom, the context menu's separator clean-up, the User-Agent header rewrite).
#ifndef TESSEL_EMBEDDING_ENVIRONMENT_FLAGS_H_
#define TESSEL_EMBEDDING_ENVIRONMENT_FLAGS_H_

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace embedding {

struct EnvironmentFlags {
  bool windows_9x = false;
  bool windows_2000 = false;
  bool vista_or_7 = false;
  bool engine7 = false;
  bool engine8 = false;

  friend bool operator==(const EnvironmentFlags&, const EnvironmentFlags&) = default;
};

// The values of OSVERSIONINFO's dwPlatformId that matter here.
inline constexpr std::uint32_t kPlatformWin32Windows = 1;  // VER_PLATFORM_WIN32_WINDOWS
inline constexpr std::uint32_t kPlatformWin32Nt = 2;       // VER_PLATFORM_WIN32_NT

// The flags for a system (platform id, major and minor version) and the installed engine's file
// version text ("8.0.6001.18702"; empty when the file has no version record). Only the first
// character of the engine text counts: "7" and "8" set their flag, anything else (a "9", an
// "11") none.
[[nodiscard]] EnvironmentFlags DecideEnvironmentFlags(std::uint32_t platform, std::uint32_t major,
                                                      std::uint32_t minor,
                                                      std::u16string_view engine_version) noexcept;

// Engines 7 and 8 zoom the page optically (the control's own zoom command).
[[nodiscard]] bool OpticalZoomAvailable(const EnvironmentFlags& flags) noexcept;

// Engine 8 on Windows 6.0 or 6.1 gives its context menu a doubled separator.
[[nodiscard]] bool RemovesDoubledSeparator(const EnvironmentFlags& flags) noexcept;

// Given which menu items (by position) are separators, the position of the first separator that
// directly follows another; none when no two separators are adjacent.
[[nodiscard]] std::optional<std::size_t> FindDoubledSeparator(
    std::span<const bool> is_separator) noexcept;

}  // namespace embedding

#endif  // TESSEL_EMBEDDING_ENVIRONMENT_FLAGS_H_
