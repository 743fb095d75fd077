/*
 * Checks how the host reads its command line: which mode it starts in, the times and profile path
 * of a cache-removal request, and the browser process id. Parse puts a program name before the
 * given strings so each of them is read as a switch or argument after it.
 */
#include "host/startup_mode.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

namespace startup {
namespace {

base::CommandLine Parse(std::vector<std::u16string> arguments) {
  arguments.insert(arguments.begin(), u"tessel_iehost.exe");
  return base::CommandLine(u"", arguments);
}

TEST(StartupModeTest, OnlyTheExactTypeValueSelectsCacheRemoval) {
  struct Case {
    std::vector<std::u16string> arguments;
    Mode mode;
  };
  // The switch may start with --, - or / and its name ignores case, but the value must match
  // exactly. After a bare -- nothing counts as a switch, and a later --type overrides the first.
  const Case cases[] = {
      {{}, Mode::kEngineHost},
      {{u"--channel=12"}, Mode::kEngineHost},
      {{u"--type=removecacheie"}, Mode::kCacheRemoval},
      {{u"-type=removecacheie"}, Mode::kCacheRemoval},
      {{u"/TYPE=removecacheie"}, Mode::kCacheRemoval},
      {{u"--type=RemoveCacheIE"}, Mode::kEngineHost},
      {{u"--type=removecacheie2"}, Mode::kEngineHost},
      {{u"--type"}, Mode::kEngineHost},
      {{u"--", u"--type=removecacheie"}, Mode::kEngineHost},
      {{u"--type=removecacheie", u"--type=x"}, Mode::kEngineHost},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(ChooseMode(Parse(cases[i].arguments)), cases[i].mode);
  }
}

TEST(StartupModeTest, CacheRemovalTimes) {
  struct Case {
    const char* name;
    std::vector<std::u16string> arguments;
    std::int64_t begin_time;
    std::int32_t end_time;
  };
  // begin_time keeps a negative value in its 64 bits but stops at 2147483647. Leading digits are
  // read and trailing text is dropped, and empty or non-numeric values give 0.
  const Case cases[] = {
      {"missing", {}, 0, 0},
      {"plain", {u"--begintime=1700000000", u"--endtime=1700000100"}, 1700000000, 1700000100},
      {"negative begin is sign-extended", {u"--begintime=-5"}, -5, 0},
      {"non-numeric", {u"--begintime=soon", u"--endtime="}, 0, 0},
      {"trailing text ignored", {u"--begintime=12s"}, 12, 0},
      {"beyond 32 bits saturates", {u"--begintime=9999999999"}, 2147483647, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CacheRemovalRequest request = ReadCacheRemovalRequest(Parse(c.arguments));
    EXPECT_EQ(request.begin_time, c.begin_time);
    EXPECT_EQ(request.end_time, c.end_time);
  }
  EXPECT_EQ(ReadCacheRemovalRequest(Parse({u"--profilepath=C:\\Profile Dir"})).profile_path,
            u"C:\\Profile Dir");
}

TEST(StartupModeTest, BrowserProcessIdIsTheChannelsLeadingNumber) {
  struct Case {
    std::vector<std::u16string> arguments;
    std::int32_t pid;
  };
  // Only the digits before the first non-digit count. A bare switch, letters, or a switch placed
  // after -- gives 0.
  const Case cases[] = {
      {{u"--channel=1234"}, 1234},
      {{u"--channel=1234.7"}, 1234},
      {{u"--channel"}, 0},  // no "=": empty value
      {{}, 0},
      {{u"--channel=abc"}, 0},
      {{u"--", u"--channel=55"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pid);
    EXPECT_EQ(ReadBrowserProcessId(Parse(c.arguments)), c.pid);
  }
}

}  // namespace
}  // namespace startup
