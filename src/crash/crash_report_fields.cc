#include "crash/crash_report_fields.h"

#include <algorithm>

namespace {

constexpr bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }

}  // namespace

void CrashReportFields::Set(CrashReportField field, std::u16string_view text) noexcept {
  std::size_t length = std::min(text.size(), kCrashReportFieldMaxLength);
  // A pair cut in two would reach the report as a replacement character; drop its first half too.
  if (length < text.size() && length > 0 && IsHighSurrogate(text[length - 1])) --length;
  Text& slot = texts_[static_cast<std::size_t>(field)];
  std::copy_n(text.begin(), length, slot.units.begin());
  slot.units[length] = u'\0';
  slot.length = length;
}

std::u16string_view CrashReportFields::Get(CrashReportField field) const noexcept {
  const Text& slot = texts_[static_cast<std::size_t>(field)];
  return {slot.units.data(), slot.length};
}

void CrashReportFields::Clear() noexcept { texts_ = {}; }
