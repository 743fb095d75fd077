/*
 * Checks the text helpers used by the report fields and the upload. They cover file versions built
 * from two 32-bit halves, hexadecimal with at least eight digits, OS version text, the last
 * component of a path, the upload URL under a configured server, and the HTTP headers in their
 * fixed order.
 */
#include "crash/crash_report_format.h"

#include <gtest/gtest.h>

#include <string>

#include "crash/crash_upload_headers.h"

namespace {

TEST(CrashReportFormatTest, FileVersion) {
  struct Case {
    std::uint32_t ms, ls;
    std::u16string_view text;
  };
  // Each half splits into a high and a low 16-bit number. For example, 0x00090000 gives 9.0, and
  // 0x1FB05265 gives 0x1FB0 = 8112 and 0x5265 = 21093.
  const Case cases[] = {
      {0, 0, u"0.0.0.0"},
      {0x00010000, 0x00000001, u"1.0.0.1"},
      {0x00090000, 0x1FB05265, u"9.0.8112.21093"},
      {0xFFFFFFFF, 0xFFFFFFFF, u"65535.65535.65535.65535"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.ms << " " << c.ls);
    EXPECT_EQ(FormatFileVersion(c.ms, c.ls), c.text);
  }
}

TEST(CrashReportFormatTest, HexHasAtLeastEightDigits) {
  struct Case {
    std::uint64_t value;
    std::u16string_view text;
  };
  // Digits are lowercase and zero-padded to eight, and longer values keep every digit.
  const Case cases[] = {
      {0, u"0x00000000"},
      {0x1234, u"0x00001234"},
      {0xC0000005, u"0xc0000005"},
      {0x80000003, u"0x80000003"},
      {0xFFFFFFFF, u"0xffffffff"},
      // A 64-bit offset keeps its high digits rather than being cut to 32 bits.
      {0x100000000, u"0x100000000"},
      {0xFFFFFFFFFFFFFFFF, u"0xffffffffffffffff"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(FormatHex32(c.value), c.text);
  }
}

TEST(CrashReportFormatTest, OsVersion) {
  EXPECT_EQ(FormatOsVersion(6, 1, 7601, u"Service Pack 1"), u"6.1.7601 Service Pack 1");
  // An empty service pack string still leaves the separating space.
  EXPECT_EQ(FormatOsVersion(10, 0, 19045, u""), u"10.0.19045 ");
  EXPECT_EQ(FormatOsVersion(4294967295u, 0, 0, u"x"), u"4294967295.0.0 x");
}

TEST(CrashReportFormatTest, FileNamePart) {
  struct Case {
    std::u16string_view path, name;
  };
  // Both slash and backslash separate components, and a trailing separator gives an empty name.
  const Case cases[] = {
      {u"C:\\windows\\system32\\kernel32.dll", u"kernel32.dll"},
      {u"C:/a/b.exe", u"b.exe"},
      {u"b.exe", u"b.exe"},
      {u"C:\\dir\\", u""},
      {u"", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path.begin(), c.path.end()));
    EXPECT_EQ(FileNamePart(c.path), c.name);
  }
}

TEST(CrashReportFormatTest, UrlBelowTheCollectionServer) {
  struct Case {
    std::u16string_view server, url;
  };
  // A slash is inserted only when the server URL does not already end with one.
  const Case cases[] = {
      {u"https://crash.example.com/", u"https://crash.example.com/index.php?do=adderrorlog"},
      {u"https://crash.example.com", u"https://crash.example.com/index.php?do=adderrorlog"},
      {u"http://127.0.0.1:8080/c", u"http://127.0.0.1:8080/c/index.php?do=adderrorlog"},
      {u"http://127.0.0.1:8080/c/", u"http://127.0.0.1:8080/c/index.php?do=adderrorlog"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.server.begin(), c.server.end()));
    EXPECT_EQ(CrashReportUrl(c.server), c.url);
  }
}

TEST(CrashReportFormatTest, UploadHeadersInOrder) {
  // Accept-Encoding appears only when the first argument is true, and it comes right before
  // Content-Length.
  EXPECT_EQ(CrashUploadHeaders(false, 1234),
            u"Pragma: no-cache\r\nCache-Control: no-cache\r\nConnection: close\r\n"
            u"Content-Length: 1234\r\n"
            u"Content-Type: multipart/form-data; "
            u"boundary=---------------------------7d9114302a0cb6\r\n");
  EXPECT_EQ(CrashUploadHeaders(true, 1048576),
            u"Pragma: no-cache\r\nCache-Control: no-cache\r\nConnection: close\r\n"
            u"Accept-Encoding: gzip, deflate\r\n"
            u"Content-Length: 1048576\r\n"
            u"Content-Type: multipart/form-data; "
            u"boundary=---------------------------7d9114302a0cb6\r\n");
}

}  // namespace
