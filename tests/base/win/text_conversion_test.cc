/*
 * Checks conversions between UTF-8, wide strings and Windows code pages. Valid text, including
 * empty text and embedded nuls, converts both ways exactly; bad input gives std::nullopt by
 * default or under BadText::kFail, and under BadText::kReplace becomes U+FFFD or the code page's
 * default character.
 */
#include "base/win/text_conversion.h"

#include <gtest/gtest.h>

#include <string>

namespace base::win {
namespace {

// One case: utf8 and wide must each convert exactly into the other.
struct RoundTrip {
  const char* name;
  std::string utf8;
  std::wstring wide;
};

TEST(TextConversionTest, Utf8RoundTrips) {
  // The embedded-nul rows are built with explicit lengths so the nul is kept; U+1F600 takes four
  // UTF-8 bytes or two UTF-16 units, and U+10FFFF is the largest code point.
  const RoundTrip cases[] = {
      {"empty", "", L""},
      {"ascii", "abc", L"abc"},
      {"embedded nul", std::string("a\0b", 3), std::wstring(L"a\0b", 3)},
      {"two bytes", "\xc3\xa9", L"\u00e9"},
      {"three bytes", "\xe2\x82\xac", L"\u20ac"},
      {"surrogate pair", "\xf0\x9f\x98\x80", L"\xd83d\xde00"},
      {"largest", "\xf4\x8f\xbf\xbf", L"\xdbff\xdfff"},
  };
  for (const RoundTrip& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Utf8ToWide(c.utf8), c.wide);
    EXPECT_EQ(WideToUtf8(c.wide), c.utf8);
  }
}

TEST(TextConversionTest, MalformedUtf8FailsOrBecomesReplacementCharacters) {
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"lone continuation", "a\x80"},
      {"truncated sequence", "a\xe2\x82"},
      {"overlong nul", "\xc0\x80"},
      {"encoded surrogate", "\xed\xa0\x80"},
      {"beyond U+10FFFF", "\xf4\x90\x80\x80"},
      {"never valid byte", "\xff"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Utf8ToWide(c.bytes), std::nullopt);
    const std::optional<std::wstring> replaced = Utf8ToWide(c.bytes, BadText::kReplace);
    ASSERT_TRUE(replaced);
    // Only the presence of U+FFFD is checked, since the number of replacements may vary; the size
    // is printed on failure.
    EXPECT_NE(replaced->find(L'\xfffd'), std::wstring::npos) << replaced->size();
  }
}

TEST(TextConversionTest, LoneSurrogatesFailOrBecomeReplacementCharacters) {
  // A high surrogate at the end and a low surrogate at the start, each with no partner.
  for (const std::wstring& text : {std::wstring(L"a\xd800"), std::wstring(L"\xdc00z")}) {
    SCOPED_TRACE(text.size());
    EXPECT_EQ(WideToUtf8(text), std::nullopt);
    const std::optional<std::string> replaced = WideToUtf8(text, BadText::kReplace);
    ASSERT_TRUE(replaced);
    // EF BF BD is U+FFFD encoded in UTF-8.
    EXPECT_NE(replaced->find("\xef\xbf\xbd"), std::string::npos);
  }
}

TEST(TextConversionTest, CodePages) {
  // Windows-1252 has the euro sign at 0x80; Shift JIS is a double-byte code page.
  EXPECT_EQ(CodePageToWide(1252, "\x80 \xe9", BadText::kFail), L"\u20ac \u00e9");
  EXPECT_EQ(WideToCodePage(1252, L"\u20ac \u00e9", BadText::kFail), "\x80 \xe9");
  EXPECT_EQ(CodePageToWide(932, "\x82\xa0", BadText::kFail), L"\u3042");
  EXPECT_EQ(WideToCodePage(932, L"\u3042", BadText::kFail), "\x82\xa0");
  EXPECT_EQ(CodePageToWide(1252, "", BadText::kFail), L"");
  EXPECT_EQ(WideToCodePage(CP_ACP, L"", BadText::kFail), "");
  // A character the code page lacks: refused, or its default character.
  EXPECT_EQ(WideToCodePage(1252, L"a\u3042", BadText::kFail), std::nullopt);
  // Under kReplace the missing character becomes the code page's default character, "?" here.
  EXPECT_EQ(WideToCodePage(1252, L"a\u3042", BadText::kReplace), "a?");
  // A lead byte without its trail byte.
  EXPECT_EQ(CodePageToWide(932, "a\x82", BadText::kFail), std::nullopt);
  // No such code page.
  EXPECT_EQ(CodePageToWide(12345, "a", BadText::kReplace), std::nullopt);
  // A code page that does not exist fails even under kReplace, which only covers bad characters.
  EXPECT_EQ(WideToCodePage(12345, L"a", BadText::kReplace), std::nullopt);
}

TEST(TextConversionTest, ThreadCodePageRoundTripsAscii) {
  // Expects ASCII file names to convert unchanged through the thread's and the system's ANSI code
  // pages.
  EXPECT_EQ(WideToCodePage(CP_THREAD_ACP, L"crash.dmp", BadText::kReplace), "crash.dmp");
  EXPECT_EQ(CodePageToWide(CP_ACP, "crash.dmp", BadText::kFail), L"crash.dmp");
}

}  // namespace
}  // namespace base::win
