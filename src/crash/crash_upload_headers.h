// The header block the crash report upload sends with its body.
#ifndef TESSEL_CRASH_CRASH_UPLOAD_HEADERS_H_
#define TESSEL_CRASH_CRASH_UPLOAD_HEADERS_H_

#include <cstddef>
#include <string>

// "Pragma", "Cache-Control" and "Connection: close"; "Accept-Encoding" when the connection will
// decode compressed answers; the body's "Content-Length"; the multipart "Content-Type". Each line
// ends in "\r\n".
[[nodiscard]] std::u16string CrashUploadHeaders(bool accept_encoding, std::size_t content_length);

#endif  // TESSEL_CRASH_CRASH_UPLOAD_HEADERS_H_
