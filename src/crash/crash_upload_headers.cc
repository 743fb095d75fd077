/*
 * Builds the upload's header block as UTF-16 for WinINet, joining fixed lines with the content
 * length and content type, which are widened from ASCII unit by unit.
 */
#include "crash/crash_upload_headers.h"

#include <string_view>

#include "crash/multipart_body.h"

namespace {

void AppendAscii(std::u16string& out, std::string_view text) {
  // The cast through unsigned char maps each byte to the unit of the same number rather than a
  // sign-extended one.
  for (const char c : text) out.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
}

}  // namespace

std::u16string CrashUploadHeaders(bool accept_encoding, std::size_t content_length) {
  std::u16string headers = u"Pragma: no-cache\r\nCache-Control: no-cache\r\nConnection: close\r\n";
  if (accept_encoding) headers += u"Accept-Encoding: gzip, deflate\r\n";
  headers += u"Content-Length: ";
  AppendAscii(headers, std::to_string(content_length));
  headers += u"\r\nContent-Type: ";
  AppendAscii(headers, MultipartContentType());
  headers += u"\r\n";
  return headers;
}
