/*
 * Tests the crash settings read from the registry and the handler install that depends on them.
 * Only a REG_DWORD of exactly 1 under kOptOutValue switches reporting off. The crash server falls
 * back to kDefaultCrashServer when its value is missing, empty, too long or stored as a DWORD.
 * InstallCrashHandler makes OnUnhandledException the unhandled-exception filter unless reporting
 * is opted out. ScopedRegistryValue sets each value for one case, and the fixture deletes the
 * scratch key afterwards.
 */
#include "crash/crash_settings.h"

#include <gtest/gtest.h>
#include <shlwapi.h>

#include "crash/crash_handler.h"
#include "tests/crash/win_test_support.h"

namespace crash {
namespace {

using crash_test::ScopedRegistryValue;

constexpr wchar_t kTestKey[] = L"Software\\Varlowen Tessel\\TesselCrashSettingsTest";

// Removes the scratch key once the values in it have been put back.
class CrashSettingsTest : public testing::Test {
 protected:
  // SHDeleteKeyW removes the key together with anything left under it.
  void TearDown() override { ::SHDeleteKeyW(HKEY_CURRENT_USER, kTestKey); }
};

TEST_F(CrashSettingsTest, OnlyADwordOfOneSwitchesReportsOff) {
  struct Case {
    const char* name;
    DWORD type;  // REG_NONE: no value
    std::vector<BYTE> data;
    bool off;
  };
  // The 0x101 case shows the whole 32-bit value is compared, not its low byte. The string, binary
  // and qword cases show the value type must be DWORD as well.
  const Case cases[] = {
      {"missing", REG_NONE, {}, false},
      {"zero", REG_DWORD, {0, 0, 0, 0}, false},
      {"one", REG_DWORD, {1, 0, 0, 0}, true},
      {"two", REG_DWORD, {2, 0, 0, 0}, false},
      {"0x101", REG_DWORD, {1, 1, 0, 0}, false},
      {"string one", REG_SZ, {'1', 0, 0, 0}, false},
      {"binary one", REG_BINARY, {1, 0, 0, 0}, false},
      {"qword one", REG_QWORD, {1, 0, 0, 0, 0, 0, 0, 0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedRegistryValue value(kTestKey, kOptOutValue);
    if (c.type == REG_NONE) {
      ASSERT_TRUE(value.Delete());
    } else {
      ASSERT_TRUE(value.SetRaw(c.type, c.data.data(), static_cast<DWORD>(c.data.size())));
    }
    EXPECT_EQ(IsCrashReportingSwitchedOff(kTestKey), c.off);
  }
}

TEST_F(CrashSettingsTest, CrashServerFallsBackToTheDefault) {
  struct Case {
    const char* name;
    std::optional<std::wstring> text;  // nullopt: no value
    std::wstring server;
  };
  // Values of up to 2084 characters are used as they are, and one more character falls back to the
  // default.
  const Case cases[] = {
      {"missing", std::nullopt, kDefaultCrashServer},
      {"empty", L"", kDefaultCrashServer},
      {"set", L"http://127.0.0.1:8080/", L"http://127.0.0.1:8080/"},
      {"longest", std::wstring(2084, L'a'), std::wstring(2084, L'a')},
      {"too long", std::wstring(2085, L'a'), kDefaultCrashServer},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedRegistryValue value(kTestKey, kCrashServerValue);
    ASSERT_TRUE(c.text ? value.SetString(*c.text) : value.Delete());
    EXPECT_EQ(ReadCrashServer(kTestKey), c.server);
  }
  ScopedRegistryValue value(kTestKey, kCrashServerValue);
  const DWORD number = 7;
  ASSERT_TRUE(value.SetRaw(REG_DWORD, &number, sizeof(number)));
  EXPECT_EQ(ReadCrashServer(kTestKey), kDefaultCrashServer);
}

// Whether InstallCrashHandler put OnUnhandledException in place; puts back what was there.
bool FilterIsInstalledBy(bool (*install)()) {
  // SetUnhandledExceptionFilter returns the filter it replaces, so the current filter can only be
  // read by swapping it and putting it straight back.
  const LPTOP_LEVEL_EXCEPTION_FILTER before = ::SetUnhandledExceptionFilter(nullptr);
  ::SetUnhandledExceptionFilter(before);
  const bool result = install();
  // Putting the earlier filter back returns the one the install left in place, and it also undoes
  // the install for the next case.
  const LPTOP_LEVEL_EXCEPTION_FILTER after = ::SetUnhandledExceptionFilter(before);
  // The install's return value must agree with whether the filter was actually set.
  EXPECT_EQ(result, after == OnUnhandledException);
  return after == OnUnhandledException;
}

TEST_F(CrashSettingsTest, InstallHonoursTheOptOut) {
  struct Case {
    const char* name;
    std::optional<DWORD> noexperience;
    bool installed;
  };
  const Case cases[] = {
      {"no value", std::nullopt, true},
      {"zero", 0, true},
      {"one", 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedRegistryValue value(kSettingsKey, kOptOutValue);
    ASSERT_TRUE(c.noexperience ? value.SetDword(*c.noexperience) : value.Delete());
    EXPECT_EQ(FilterIsInstalledBy([] { return InstallCrashHandler(); }), c.installed);
  }
}

}  // namespace
}  // namespace crash
