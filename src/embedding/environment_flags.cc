/*
 * Turns the reported Windows and engine version numbers into flags and derives feature switches
 * from them; FindDoubledSeparator scans a menu's layout for the separator clean-up.
 */
#include "embedding/environment_flags.h"

namespace embedding {

EnvironmentFlags DecideEnvironmentFlags(std::uint32_t platform, std::uint32_t major,
                                        std::uint32_t minor,
                                        std::u16string_view engine_version) noexcept {
  EnvironmentFlags flags;
  if (platform == kPlatformWin32Nt) {
    flags.windows_2000 = major == 5 && minor == 0;
    // minor <= 1 keeps 6.0 and 6.1 only; 6.2 and later, and any platform id other than 1 or 2,
    // leave all Windows flags false.
    flags.vista_or_7 = major == 6 && minor <= 1;
  } else if (platform == kPlatformWin32Windows) {
    flags.windows_9x = true;
  }
  if (!engine_version.empty()) {
    flags.engine7 = engine_version.front() == u'7';
    flags.engine8 = engine_version.front() == u'8';
  }
  return flags;
}

bool OpticalZoomAvailable(const EnvironmentFlags& flags) noexcept {
  return flags.engine7 || flags.engine8;
}

bool RemovesDoubledSeparator(const EnvironmentFlags& flags) noexcept {
  return flags.engine8 && flags.vista_or_7;
}

std::optional<std::size_t> FindDoubledSeparator(std::span<const bool> is_separator) noexcept {
  // Starting at 1 compares each item with the one before: {false, true, true, true} gives 2, and
  // fewer than two items give none.
  for (std::size_t i = 1; i < is_separator.size(); ++i) {
    if (is_separator[i] && is_separator[i - 1]) return i;
  }
  return std::nullopt;
}

}  // namespace embedding
