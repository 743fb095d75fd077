/*
 * Tests CrashReportFields. Every field starts empty, and Set keeps at most
 * kCrashReportFieldMaxLength UTF-16 units without splitting a surrogate pair. A later Set replaces
 * the earlier value, and Clear empties the fields that were set.
 */
#include "crash/crash_report_fields.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(CrashReportFieldsTest, FieldsStartEmpty) {
  const CrashReportFields fields;
  for (std::size_t i = 0; i < kCrashReportFieldCount; ++i) {
    SCOPED_TRACE(kCrashReportFieldNames[i]);
    EXPECT_TRUE(fields.Get(static_cast<CrashReportField>(i)).empty());
  }
}

TEST(CrashReportFieldsTest, KeepsAtMost259Units) {
  struct Case {
    const char* name;
    std::u16string text;
    std::size_t kept;
  };
  const std::u16string pair = u"\xD83D\xDE00";  // one character outside the BMP
  // The limit is 259 units. 257 units plus a two-unit pair make exactly 259 and are kept. 258 plus
  // a pair would need 260, and cutting at 259 would split the pair, so only 258 remain.
  const Case cases[] = {
      {"empty", u"", 0},
      {"one short", std::u16string(258, u'a'), 258},
      {"exact", std::u16string(259, u'a'), 259},
      {"one over", std::u16string(260, u'a'), 259},
      {"far over", std::u16string(5000, u'a'), 259},
      {"pair inside", std::u16string(257, u'a') + pair, 259},
      {"pair across the end", std::u16string(258, u'a') + pair, 258},
      {"pair after the end", std::u16string(259, u'a') + pair, 259},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CrashReportFields fields;
    fields.Set(CrashReportField::kCmdline, c.text);
    EXPECT_EQ(fields.Get(CrashReportField::kCmdline),
              std::u16string_view(c.text).substr(0, c.kept));
  }
}

// Setting one field must leave the other fields untouched.
TEST(CrashReportFieldsTest, SetReplacesAndClearEmpties) {
  CrashReportFields fields;
  fields.Set(CrashReportField::kModuleName, u"kernel32.dll");
  fields.Set(CrashReportField::kModuleName, u"a.dll");
  fields.Set(CrashReportField::kIe, u"9.0");
  EXPECT_EQ(fields.Get(CrashReportField::kModuleName), u"a.dll");
  EXPECT_EQ(fields.Get(CrashReportField::kIe), u"9.0");
  EXPECT_TRUE(fields.Get(CrashReportField::kOs).empty());
  fields.Clear();
  EXPECT_TRUE(fields.Get(CrashReportField::kModuleName).empty());
  EXPECT_TRUE(fields.Get(CrashReportField::kIe).empty());
}

}  // namespace
