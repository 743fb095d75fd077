// UTF-16 text between the portable core (char16_t) and the Windows API (wchar_t, also 16 bits
// here), and into the thread's ANSI code page.
#ifndef TESSEL_CRASH_WIDE_TEXT_H_
#define TESSEL_CRASH_WIDE_TEXT_H_

#include <string>
#include <string_view>

namespace crash {

static_assert(sizeof(wchar_t) == sizeof(char16_t));

[[nodiscard]] inline std::wstring_view AsWide(std::u16string_view text) noexcept {
  return {reinterpret_cast<const wchar_t*>(text.data()), text.size()};
}

[[nodiscard]] inline std::u16string_view AsU16(std::wstring_view text) noexcept {
  return {reinterpret_cast<const char16_t*>(text.data()), text.size()};
}

// `text` in the calling thread's ANSI code page; characters it lacks become its default character.
[[nodiscard]] std::string ToThreadAnsi(std::u16string_view text);

}  // namespace crash

#endif  // TESSEL_CRASH_WIDE_TEXT_H_
