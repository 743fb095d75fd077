// A file's version from its version resource, as the crash report writes it.
#ifndef TESSEL_CRASH_FILE_VERSION_H_
#define TESSEL_CRASH_FILE_VERSION_H_

#include <string>

namespace crash {

// Version records larger than this count as absent.
inline constexpr unsigned long kMaxVersionRecordSize = 16383;

// "major.minor.build.revision" from the fixed file-version record of `path`, or an empty text when
// the file has no (usable) version record.
[[nodiscard]] std::u16string ReadFileVersion(const wchar_t* path);

}  // namespace crash

#endif  // TESSEL_CRASH_FILE_VERSION_H_
