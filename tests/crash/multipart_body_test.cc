/*
 * Tests MultipartBody and FillCrashReportBody. MultipartBody writes multipart/form-data parts in
 * order into a caller's fixed buffer. FillCrashReportBody lays the report's text parts and an
 * optional dump into the report buffer. Room for the closing line is held back from the start. A
 * part that does not fit, or whose reader fails, is left out whole, and later parts still go in.
 * Finish writes the closing line once and returns the body length, and appends after it are
 * refused. StringReader stands in for the dump file, and its read count shows size checks come
 * before reading.
 */
#include "crash/multipart_body.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "crash/crash_report_body.h"

namespace {

using namespace std::string_literals;

// Hands out the bytes of a string; counts how often it was asked.
class StringReader final : public MultipartFileReader {
 public:
  // Setting fail makes every Read report failure.
  explicit StringReader(std::string bytes, bool fail = false)
      : bytes_(std::move(bytes)), fail_(fail) {}
  bool Read(std::span<char> out) noexcept override {
    ++reads_;
    // Read succeeds only when asked for exactly the whole content at once.
    if (fail_ || out.size() != bytes_.size()) return false;
    std::copy(bytes_.begin(), bytes_.end(), out.begin());
    return true;
  }
  int reads() const { return reads_; }

 private:
  std::string bytes_;
  bool fail_;
  int reads_ = 0;
};

const std::string kBoundaryLine = "-----------------------------7d9114302a0cb6\r\n";
const std::string kClosing = "-----------------------------7d9114302a0cb6--\r\n";

std::string TextPart(const std::string& name, const std::string& value) {
  return kBoundaryLine + "Content-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value +
         "\r\n";
}

std::string FilePartHeader(const std::string& name, const std::string& file_name) {
  return kBoundaryLine + "Content-Disposition: form-data; name=\"" + name + "\"; filename=\"" +
         file_name + "\"\r\nContent-Type: application/octet-stream\r\n\r\n";
}

// Takes the first length bytes of the buffer, the body as Finish measured it.
std::string Body(const std::vector<char>& buffer, std::size_t length) {
  return {buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(length)};
}

TEST(MultipartBodyTest, ExactLayout) {
  std::vector<char> buffer(4096);
  MultipartBody body(buffer);
  ASSERT_TRUE(body.AppendTextPart("name", "Varlowen Tessel"));
  // The s suffix keeps the embedded NUL bytes, so the dump is seven bytes.
  StringReader dump("MDMP\0\x01\x02"s);
  ASSERT_TRUE(body.AppendFilePart("dump_file", "vl1A2B.tmp", 7, dump));
  const std::size_t length = body.Finish();
  EXPECT_EQ(Body(buffer, length),
            "-----------------------------7d9114302a0cb6\r\n"
            "Content-Disposition: form-data; name=\"name\"\r\n"
            "\r\n"
            "Varlowen Tessel\r\n"
            "-----------------------------7d9114302a0cb6\r\n"
            "Content-Disposition: form-data; name=\"dump_file\"; filename=\"vl1A2B.tmp\"\r\n"
            "Content-Type: application/octet-stream\r\n"
            "\r\n"
            "MDMP\0\x01\x02\r\n"
            "-----------------------------7d9114302a0cb6--\r\n"s);
  EXPECT_EQ(MultipartContentType(),
            "multipart/form-data; boundary=---------------------------7d9114302a0cb6");
}

// A part must be strictly shorter than the space left: a part of exactly that size is refused, and
// only the closing line is written.
TEST(MultipartBodyTest, TextPartMustBeShorterThanTheSpaceLeft) {
  const std::string part = TextPart("os", "6.1.7601 Service Pack 1");
  struct Case {
    const char* name;
    std::size_t space;  // room for parts (the buffer holds the closing line besides)
    bool fits;
  };
  const Case cases[] = {
      {"one short", part.size() - 1, false},
      {"exact", part.size(), false},
      {"one over", part.size() + 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The buffer adds the reserved room for the closing line to the space under test.
    std::vector<char> buffer(c.space + kClosing.size());
    MultipartBody body(buffer);
    EXPECT_EQ(body.AppendTextPart("os", "6.1.7601 Service Pack 1"), c.fits);
    const std::size_t length = body.Finish();
    EXPECT_EQ(Body(buffer, length), c.fits ? part + kClosing : kClosing);
  }
}

// The same strict rule applies to a file part counted as header, bytes and trailing CRLF. In the
// header-only case the header would fit but the bytes would not.
TEST(MultipartBodyTest, FilePartMustBeShorterThanTheSpaceLeft) {
  const std::string bytes(100, 'x');
  const std::string part = FilePartHeader("dump_file", "d.tmp") + bytes + "\r\n";
  struct Case {
    const char* name;
    std::size_t space;
    bool fits;
  };
  const Case cases[] = {
      {"one short", part.size() - 1, false},
      {"exact", part.size(), false},
      {"one over", part.size() + 1, true},
      {"header only", FilePartHeader("dump_file", "d.tmp").size() + 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<char> buffer(c.space + kClosing.size());
    MultipartBody body(buffer);
    StringReader reader(bytes);
    EXPECT_EQ(body.AppendFilePart("dump_file", "d.tmp", bytes.size(), reader), c.fits);
    // A refused part is never read, so the size check happens before any read.
    EXPECT_EQ(reader.reads(), c.fits ? 1 : 0);
    const std::size_t length = body.Finish();
    EXPECT_EQ(Body(buffer, length), c.fits ? part + kClosing : kClosing);
  }
}

// Adding the header and CRLF to a size near 2^64 would wrap to a small number. Such sizes must
// still be refused without a read.
TEST(MultipartBodyTest, HugeFileSizeDoesNotWrap) {
  std::vector<char> buffer(1024);
  MultipartBody body(buffer);
  StringReader reader("");
  EXPECT_FALSE(body.AppendFilePart("dump_file", "d.tmp", ~std::uint64_t{0}, reader));
  EXPECT_FALSE(body.AppendFilePart("dump_file", "d.tmp", ~std::uint64_t{0} - 100, reader));
  EXPECT_EQ(reader.reads(), 0);
  EXPECT_EQ(Body(buffer, body.Finish()), kClosing);
}

// After a failed read, the next text part starts where the file part would have begun, with no
// partial header left behind.
TEST(MultipartBodyTest, FailedReadLeavesThePartOut) {
  std::vector<char> buffer(4096);
  MultipartBody body(buffer);
  StringReader broken("abc", /*fail=*/true);
  EXPECT_FALSE(body.AppendFilePart("dump_file", "d.tmp", 3, broken));
  EXPECT_TRUE(body.AppendTextPart("ie", "9"));
  EXPECT_EQ(Body(buffer, body.Finish()), TextPart("ie", "9") + kClosing);
}

// This limit holds even in an 8192-byte buffer. frame is the size of the part with an empty value,
// so each value is part_size - frame bytes long.
TEST(MultipartBodyTest, TextPartLongerThanItsBufferIsLeftOut) {
  const std::size_t frame = TextPart("cmdline", "").size();
  struct Case {
    const char* name;
    std::size_t part_size;
    bool fits;
  };
  // The formatted part, without its terminator, may take 2082 bytes.
  const Case cases[] = {
      {"one short", 2081, true},
      {"exact", 2082, true},
      {"one over", 2083, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<char> buffer(8192);
    MultipartBody body(buffer);
    const std::string value(c.part_size - frame, 'v');
    EXPECT_EQ(body.AppendTextPart("cmdline", value), c.fits);
    // parts_size stays 0 after a refused part.
    EXPECT_EQ(body.parts_size(), c.fits ? c.part_size : 0);
  }
}

TEST(MultipartBodyTest, FinishEndsTheBodyOnceAndRefusesLaterParts) {
  std::vector<char> buffer(512);
  MultipartBody body(buffer);
  ASSERT_TRUE(body.AppendTextPart("a", "1"));
  const std::size_t length = body.Finish();
  // A second Finish returns the same length and writes no second closing line.
  EXPECT_EQ(body.Finish(), length);
  EXPECT_FALSE(body.AppendTextPart("b", "2"));
  EXPECT_EQ(Body(buffer, length), TextPart("a", "1") + kClosing);
}

// When even the closing line does not fit, no part is accepted and Finish returns 0. A buffer of
// exactly the closing line's size holds the closing line alone.
TEST(MultipartBodyTest, BufferTooSmallForTheClosingLine) {
  std::vector<char> buffer(kClosing.size() - 1);
  MultipartBody body(buffer);
  EXPECT_FALSE(body.AppendTextPart("a", "1"));
  EXPECT_EQ(body.Finish(), 0u);
  std::vector<char> exact(kClosing.size());
  MultipartBody exact_body(exact);
  EXPECT_EQ(Body(exact, exact_body.Finish()), kClosing);
}

// The report itself, in its real 1 MiB buffer.
class CrashReportBodyTest : public testing::Test {
 protected:
  // Sample values in field order, so that index i goes with kCrashReportFieldNames[i].
  static constexpr std::array<std::string_view, kCrashReportFieldCount> kTexts = {
      "Varlowen Tessel",
      "1.0.0.1",
      "1.0.0.1",
      "\"C:\\tessel_iehost.exe\" --channel=7",
      "kernel32.dll",
      "6.1.7601.1",
      "0xc0000005",
      "0x0001a2b3",
      "6.1.7601 Service Pack 1",
      "9.0.8112.16421",
  };

  static std::string TextParts() {
    std::string parts;
    for (std::size_t i = 0; i < kCrashReportFieldCount; ++i) {
      parts += TextPart(std::string(kCrashReportFieldNames[i]), std::string(kTexts[i]));
    }
    return parts;
  }

  std::vector<char> buffer_ = std::vector<char>(kCrashReportBufferSize);
};

TEST_F(CrashReportBodyTest, TenTextPartsInOrderThenTheDumpThenTheClosingLine) {
  StringReader dump("MDMP-dump-bytes");
  // The dump is described by its file name, its size in bytes and the reader that supplies the
  // bytes.
  const std::size_t length = FillCrashReportBody(buffer_, kTexts, {"vlA1.tmp", 15, &dump});
  EXPECT_EQ(Body(buffer_, length), TextParts() + FilePartHeader("dump_file", "vlA1.tmp") +
                                       "MDMP-dump-bytes\r\n" + kClosing);
}

TEST_F(CrashReportBodyTest, EmptyFieldsStillSendTheirParts) {
  std::array<std::string_view, kCrashReportFieldCount> texts{};
  texts[0] = "Varlowen Tessel";
  // Empty dump information sends no file part, while fields with empty values still send parts
  // with empty bodies.
  const std::size_t length = FillCrashReportBody(buffer_, texts, {});
  std::string expected;
  for (std::size_t i = 0; i < kCrashReportFieldCount; ++i) {
    expected += TextPart(std::string(kCrashReportFieldNames[i]), std::string(texts[i]));
  }
  EXPECT_EQ(Body(buffer_, length), expected + kClosing);
}

TEST_F(CrashReportBodyTest, DumpOfAboutOneMegabyteIsLeftOutButTheRestIsSent) {
  const std::size_t header = FilePartHeader("dump_file", "vlA1.tmp").size();
  // The largest dump that fits: header + size + 2 < 0xFFFD1 - text parts.
  const std::size_t largest = 0xFFFD1 - TextParts().size() - header - 2 - 1;
  struct Case {
    const char* name;
    std::size_t size;
    bool sent;
  };
  const Case cases[] = {
      {"largest that fits", largest, true},
      {"one byte more", largest + 1, false},
      {"two megabytes", 2 * kCrashReportBufferSize, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The buffer is cleared between cases, so bytes from an earlier case cannot pass for the body.
    std::fill(buffer_.begin(), buffer_.end(), '\0');
    StringReader dump(std::string(c.size, 'd'));
    const std::size_t length = FillCrashReportBody(buffer_, kTexts, {"vlA1.tmp", c.size, &dump});
    const std::string body = Body(buffer_, length);
    ASSERT_GE(body.size(), TextParts().size() + kClosing.size());
    EXPECT_EQ(body.substr(0, TextParts().size()), TextParts());
    EXPECT_EQ(body.substr(body.size() - kClosing.size()), kClosing);
    EXPECT_EQ(body.size(), c.sent ? TextParts().size() + header + c.size + 2 + kClosing.size()
                                  : TextParts().size() + kClosing.size());
    // Whatever the dump size, the body stays within the report buffer.
    EXPECT_LE(body.size(), kCrashReportBufferSize);
  }
}

}  // namespace
