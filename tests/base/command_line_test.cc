/*
 * Checks how CommandLine sorts arguments into switches and loose values. It covers the accepted
 * "--", "-" and "/" prefixes, lower-casing of names, splitting at the first '=', trimming, the
 * "--" terminator, ASCII-only narrowing and the process-wide instance. Most tests build from an
 * argument vector alone; the whole-command-line text is given only where its trimming is checked.
 */
#include "base/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace base {
namespace {

// The first element is the program: it never shows up as a switch or a loose value.
CommandLine Parse(std::vector<std::u16string> arguments) { return CommandLine(u"", arguments); }

TEST(CommandLineTest, SwitchPrefixesNamesAndValues) {
  struct Case {
    const char* name;
    std::vector<std::u16string> arguments;
    const char* lookup;
    std::u16string value;
    bool present;
  };
  // Names match case-insensitively on both sides while values keep their case, and the last
  // occurrence of a name wins. An absent switch reads as an empty value, the same as "--channel"
  // with no '=', so only HasSwitch tells the two apart. Only one prefix is stripped, which is why
  // "---x" is named "-x".
  const Case cases[] = {
      {"double dash", {u"p.exe", u"--type=removecacheie"}, "type", u"removecacheie", true},
      {"single dash", {u"p.exe", u"-type=removecacheie"}, "type", u"removecacheie", true},
      {"slash", {u"p.exe", u"/type=removecacheie"}, "type", u"removecacheie", true},
      {"upper-case name, value keeps its case",
       {u"p.exe", u"--TYPE=RemoveCacheIE"},
       "type",
       u"RemoveCacheIE",
       true},
      {"lookup is lower-cased", {u"p.exe", u"--channel=7"}, "CHANNEL", u"7", true},
      {"no equals sign: empty value", {u"p.exe", u"--channel"}, "channel", u"", true},
      {"split at the first equals sign", {u"p.exe", u"--a=b=c"}, "a", u"b=c", true},
      {"later switch wins", {u"p.exe", u"--channel=1", u"/Channel=2"}, "channel", u"2", true},
      {"absent switch", {u"p.exe", u"--other=1"}, "channel", u"", false},
      {"argument trimmed", {u"p.exe", u"  --channel=5 \t"}, "channel", u"5", true},
      {"triple dash: name starts with a dash", {u"p.exe", u"---x=1"}, "-x", u"1", true},
      {"value may hold spaces",
       {u"p.exe", u"--profilepath=C:\\a b\\c"},
       "profilepath",
       u"C:\\a b\\c",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CommandLine command_line = Parse(c.arguments);
    EXPECT_EQ(command_line.HasSwitch(c.lookup), c.present);
    EXPECT_EQ(command_line.GetSwitchValue(c.lookup), c.value);
  }
}

TEST(CommandLineTest, DoubleDashEndsSwitches) {
  // "loose" sits between switches and still counts as a loose value, while switches before the
  // first "--" keep working.
  const CommandLine command_line =
      Parse({u"p.exe", u"--type=x", u"loose", u"--", u"--channel=5", u"--", u"/y"});
  EXPECT_EQ(command_line.GetSwitchValue("type"), u"x");
  EXPECT_FALSE(command_line.HasSwitch("channel"));
  EXPECT_EQ(command_line.GetSwitchValue("channel"), u"");
  // The first "--" is dropped; everything after it is loose, a later "--" included.
  const std::vector<std::u16string> loose = {u"loose", u"--channel=5", u"--", u"/y"};
  EXPECT_EQ(command_line.loose_values(), loose);
}

TEST(CommandLineTest, ProgramAndWholeTextAreTrimmed) {
  const std::vector<std::u16string> arguments = {u" C:\\p.exe ", u"--a"};
  // Trimming covers U+3000 as well as ASCII blanks. program() comes from the trimmed first
  // argument, and the whole text keeps its quotes. With no arguments the program is empty.
  const CommandLine command_line(u" \t\"C:\\p.exe\" --a \u3000", arguments);
  EXPECT_EQ(command_line.program(), u"C:\\p.exe");
  EXPECT_EQ(command_line.command_line_string(), u"\"C:\\p.exe\" --a");
  EXPECT_TRUE(CommandLine(u"", {}).program().empty());
}

TEST(CommandLineTest, NarrowValuesKeepAsciiOnly) {
  // A character outside ASCII never narrows into another ASCII one (U+015C would truncate to '\').
  const CommandLine command_line = Parse({u"p.exe", u"--channel=12\u015C3", u"--\u0174ype=x"});
  EXPECT_EQ(command_line.GetSwitchValueNarrow("channel"), "12?3");
  EXPECT_FALSE(command_line.HasSwitch("type"));
  EXPECT_TRUE(command_line.HasSwitch("?ype"));
}

TEST(CommandLineTest, ProcessInstance) {
  const std::vector<std::u16string> first = {u"p.exe", u"--channel=1"};
  // The instance is handed over by value, after which ForCurrentProcess returns a non-null pointer
  // to it.
  CommandLine::InitForCurrentProcess(CommandLine(u"p.exe --channel=1", first));
  const CommandLine* instance = CommandLine::ForCurrentProcess();
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(instance->GetSwitchValueNarrow("channel"), "1");
}

}  // namespace
}  // namespace base
