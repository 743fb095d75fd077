// The short description that goes with a crash's minidump: ten texts in the order the report
// sends them. Kept in fixed storage so that filling them in a crashed process needs no heap.
#ifndef TESSEL_CRASH_CRASH_REPORT_FIELDS_H_
#define TESSEL_CRASH_CRASH_REPORT_FIELDS_H_

#include <array>
#include <cstddef>
#include <string_view>

enum class CrashReportField : std::size_t {
  kName,
  kVersion1,
  kVersion2,
  kCmdline,
  kModuleName,
  kModuleVersion,
  kExceptionCode,
  kExceptionOffset,
  kOs,
  kIe,
};

inline constexpr std::size_t kCrashReportFieldCount = 10;

// The form-field names, indexed by CrashReportField.
inline constexpr std::array<std::string_view, kCrashReportFieldCount> kCrashReportFieldNames = {
    "name",           "version1",       "version2",         "cmdline", "module_name",
    "module_version", "exception_code", "exception_offset", "os",      "ie",
};

// Longest text a field keeps, in UTF-16 units (a 260-unit buffer with its terminator).
inline constexpr std::size_t kCrashReportFieldMaxLength = 259;

class CrashReportFields {
 public:
  // Keeps the first kCrashReportFieldMaxLength units of `text`, never half of a surrogate pair.
  void Set(CrashReportField field, std::u16string_view text) noexcept;
  [[nodiscard]] std::u16string_view Get(CrashReportField field) const noexcept;
  // Empties every field.
  void Clear() noexcept;

 private:
  struct Text {
    std::array<char16_t, kCrashReportFieldMaxLength + 1> units{};
    std::size_t length = 0;
  };
  std::array<Text, kCrashReportFieldCount> texts_{};
};

#endif  // TESSEL_CRASH_CRASH_REPORT_FIELDS_H_
