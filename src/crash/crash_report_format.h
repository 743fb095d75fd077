// Texts of the crash report's fields and the address it is sent to.
#ifndef TESSEL_CRASH_CRASH_REPORT_FORMAT_H_
#define TESSEL_CRASH_CRASH_REPORT_FORMAT_H_

#include <cstdint>
#include <string>
#include <string_view>

// The product name the report carries in its "name" field.
inline constexpr std::u16string_view kCrashReportProductName = u"Varlowen Tessel";

// Path and query of the collection endpoint, below the configured collection server.
inline constexpr std::u16string_view kCrashReportPathAndQuery = u"index.php?do=adderrorlog";

// "major.minor.build.revision" from the two halves of a fixed file-version record.
[[nodiscard]] std::u16string FormatFileVersion(std::uint32_t version_ms, std::uint32_t version_ls);

// "0x" and at least eight lower-case hex digits: exception codes and offsets.
[[nodiscard]] std::u16string FormatHex32(std::uint64_t value);

// "major.minor.build service-pack"; the space stays when the service-pack text is empty.
[[nodiscard]] std::u16string FormatOsVersion(std::uint32_t major, std::uint32_t minor,
                                             std::uint32_t build, std::u16string_view service_pack);

// The part of a Windows path after its last separator ('\\' or '/').
[[nodiscard]] std::u16string_view FileNamePart(std::u16string_view path) noexcept;

// The endpoint below a collection server address: "https://host/" and "https://host" both give
// "https://host/index.php?do=adderrorlog"; a path prefix is kept ("http://h:81/c" gives
// "http://h:81/c/index.php?do=adderrorlog").
[[nodiscard]] std::u16string CrashReportUrl(std::u16string_view server);

#endif  // TESSEL_CRASH_CRASH_REPORT_FORMAT_H_
