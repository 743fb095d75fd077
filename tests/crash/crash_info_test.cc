/*
 * Unit tests for the pieces a crash report is built from. They cover reading a file's fixed
 * version record, collecting the report fields for a fault address, naming temporary dump files,
 * writing a minidump to a file that removes itself, and assembling the multipart report from the
 * fields and a dump handle. Tests that create files set up a ScopedTempDirectory first and finish
 * by checking what is left in it. ModulePath, Wide and ThreadAnsi compute expected values in the
 * same form the code under test produces them.
 */
#include "crash/crash_info.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <set>
#include <string>

#include "base/win/scoped_handle.h"
#include "base/win/text_conversion.h"
#include "base/win/wide.h"
#include "crash/crash_dump.h"
#include "crash/crash_report.h"
#include "crash/crash_report_body.h"
#include "crash/crash_report_format.h"
#include "crash/file_version.h"
#include "crash/temp_file.h"
#include "tests/crash/win_test_support.h"

namespace crash {
namespace {

using base::win::AsU16;
using base::win::AsWide;
using base::win::ScopedFileHandle;
using crash_test::FakeException;
using crash_test::ReadWholeFile;
using crash_test::ScopedTempDirectory;

// A null module gives the path of the running executable.
std::wstring ModulePath(HMODULE module) {
  std::array<wchar_t, MAX_PATH> path{};
  ::GetModuleFileNameW(module, path.data(), MAX_PATH);
  return path.data();
}

// Converts the UTF-16 field text so it can be narrowed for printing.
std::wstring Wide(std::u16string_view text) { return std::wstring(AsWide(text)); }

// What the report does with each field: the thread's ANSI code page, the default character for
// what it lacks.
std::string ThreadAnsi(std::u16string_view text) {
  // Characters the code page lacks become the default character instead of failing the conversion.
  // A conversion that fails anyway yields an empty string.
  return base::win::WideToCodePage(CP_THREAD_ACP, AsWide(text), base::win::BadText::kReplace)
      .value_or(std::string());
}

TEST(FileVersionTest, ReadsTheFixedRecord) {
  // This program carries the product's version block.
  EXPECT_EQ(ReadFileVersion(ModulePath(nullptr).c_str()), u"1.0.0.1");
  // The version of a system library varies by machine, so only its presence is checked.
  EXPECT_FALSE(ReadFileVersion(ModulePath(::GetModuleHandleW(L"kernel32.dll")).c_str()).empty());
  // A missing file gives an empty string rather than an error.
  EXPECT_TRUE(ReadFileVersion(L"C:\\no\\such\\file.dll").empty());
  ScopedTempDirectory temp;
  // A file that exists but has no version resource also gives an empty string.
  const std::wstring plain = temp.path() + L"\\plain.txt";
  const ScopedFileHandle file(
      ::CreateFileW(plain.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
  ASSERT_TRUE(file);
  EXPECT_TRUE(ReadFileVersion(plain.c_str()).empty());
}

TEST(CollectCrashInfoTest, FaultInASystemLibrary) {
  const HMODULE kernel32 = ::GetModuleHandleW(L"kernel32.dll");
  const auto* address = reinterpret_cast<const char*>(::GetProcAddress(kernel32, "GetTickCount"));
  ASSERT_NE(address, nullptr);
  const FakeException exception(EXCEPTION_ACCESS_VIOLATION, address);
  CrashReportFields fields;
  CollectCrashInfo(exception.record, fields);

  EXPECT_EQ(fields.Get(CrashReportField::kName), u"Varlowen Tessel");
  EXPECT_EQ(fields.Get(CrashReportField::kVersion1), u"1.0.0.1");
  EXPECT_EQ(fields.Get(CrashReportField::kVersion2), fields.Get(CrashReportField::kVersion1));
  // Like every field, the command line keeps at most kCrashReportFieldMaxLength UTF-16 units.
  EXPECT_EQ(fields.Get(CrashReportField::kCmdline),
            AsU16(::GetCommandLineW()).substr(0, kCrashReportFieldMaxLength));
  EXPECT_EQ(fields.Get(CrashReportField::kModuleName), u"kernel32.dll");
  EXPECT_EQ(fields.Get(CrashReportField::kModuleVersion),
            ReadFileVersion(ModulePath(kernel32).c_str()));
  EXPECT_EQ(fields.Get(CrashReportField::kExceptionCode), u"0xc0000005");
  // The offset is the fault address minus the module's load address. For example, a fault at base
  // + 0x1a2b3 is expected as "0x0001a2b3".
  EXPECT_EQ(
      fields.Get(CrashReportField::kExceptionOffset),
      FormatHex32(static_cast<std::uint64_t>(address - reinterpret_cast<const char*>(kernel32))));
  // Wine reports Windows 7 SP1 and ships iexplore.exe 9.0.
  EXPECT_EQ(fields.Get(CrashReportField::kOs), u"6.1.7601 Service Pack 1");
  // The browser version differs between systems, so only its presence is checked.
  EXPECT_FALSE(fields.Get(CrashReportField::kIe).empty());
  std::cout << "os: " << crash_test::Narrow(Wide(fields.Get(CrashReportField::kOs)))
            << "  ie: " << crash_test::Narrow(Wide(fields.Get(CrashReportField::kIe))) << "\n";
}

TEST(CollectCrashInfoTest, FaultOutsideAnyModule) {
  const auto heap = std::make_unique<char[]>(64);
  // Reserved, inaccessible memory is a valid reservation, yet it belongs to no loaded module.
  void* const reserved = ::VirtualAlloc(nullptr, 4096, MEM_RESERVE, PAGE_NOACCESS);
  struct Case {
    const char* name;
    const void* address;
  };
  const Case cases[] = {
      {"null (a call through a null pointer)", nullptr},
      {"low page", reinterpret_cast<const void*>(0x10)},
      {"heap", heap.get()},
      {"reserved private memory", reserved},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FakeException exception(EXCEPTION_ACCESS_VIOLATION, c.address);
    CrashReportFields fields;
    CollectCrashInfo(exception.record, fields);
    // Without a module, the name is "unknown" and the version and offset stay empty, while the
    // other fields are still filled.
    EXPECT_EQ(fields.Get(CrashReportField::kModuleName), u"unknown");
    EXPECT_TRUE(fields.Get(CrashReportField::kModuleVersion).empty());
    EXPECT_TRUE(fields.Get(CrashReportField::kExceptionOffset).empty());
    EXPECT_EQ(fields.Get(CrashReportField::kName), u"Varlowen Tessel");
  }
  ::VirtualFree(reserved, 0, MEM_RELEASE);
}

TEST(TempFileTest, NamesNewFilesInTheTempDirectory) {
  ScopedTempDirectory temp;
  TempFile first;
  TempFile second;
  ASSERT_TRUE(first.Create());
  ASSERT_TRUE(second.Create());
  // The first path is copied before Delete, which is expected to leave first empty.
  const std::wstring first_path = first.path();
  EXPECT_NE(first_path, second.path());
  for (const std::wstring& path : {first_path, std::wstring(second.path())}) {
    SCOPED_TRACE(crash_test::Narrow(path));
    // rfind with a start position of 0 is a prefix test: each name must sit in the scratch
    // directory and begin with "vl".
    EXPECT_EQ(path.rfind(temp.path() + L"\\vl", 0), 0u);
    EXPECT_EQ(path.substr(path.size() - 4), L".tmp");
    EXPECT_NE(::GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
  }
  first.Delete();
  EXPECT_TRUE(first.empty());
  EXPECT_EQ(::GetFileAttributesW(first_path.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(TempFileTest, NeverReusesAFileThatIsThere) {
  ScopedTempDirectory temp;
  // Occupy the names of the next few hundred tick counts with files of someone else.
  const DWORD start = ::GetTickCount();
  std::set<std::wstring> foreign;
  for (DWORD n = 0; n < 400; ++n) {
    const UINT unique = (start + n) & 0xFFFF;
    // A zero unique number would make GetTempFileNameW choose and create its own name, so it is
    // skipped.
    if (unique == 0) continue;
    std::array<wchar_t, MAX_PATH> name{};
    ASSERT_NE(::GetTempFileNameW(temp.path().c_str(), L"vl", unique, name.data()), 0u);
    const ScopedFileHandle file(
        ::CreateFileW(name.data(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
    ASSERT_TRUE(file);
    DWORD written = 0;
    // The content "keep" shows later whether anything overwrote or truncated the file.
    ASSERT_TRUE(::WriteFile(file.Get(), "keep", 4, &written, nullptr));
    foreign.insert(name.data());
  }
  {
    TempFile dump;
    ASSERT_TRUE(dump.Create());
    EXPECT_EQ(foreign.count(dump.path()), 0u);
  }
  // Every foreign file must still hold its content, which proves Create picked a free name and did
  // not reuse an existing file.
  for (const std::wstring& name : foreign) EXPECT_EQ(ReadWholeFile(name), "keep");
}

TEST(CrashDumpTest, WritesAMinidump) {
  ScopedTempDirectory temp;
  FakeException exception(EXCEPTION_BREAKPOINT, reinterpret_cast<void*>(&::GetTickCount));
  TempFile dump_file;
  ScopedFileHandle handle;
  ASSERT_TRUE(WriteCrashDump(&exception.pointers, dump_file, handle));
  ASSERT_FALSE(dump_file.empty());
  // Nobody else may open it while it is held, not even to read.
  EXPECT_FALSE(ScopedFileHandle(::CreateFileW(
      dump_file.path(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, 0, nullptr)));
  std::string dump(4, '\0');
  DWORD read = 0;
  // Writing leaves the handle positioned past the data, so the handle is rewound before the
  // signature is read.
  ASSERT_TRUE(::SetFilePointerEx(handle.Get(), LARGE_INTEGER{}, nullptr, FILE_BEGIN));
  ASSERT_TRUE(::ReadFile(handle.Get(), dump.data(), 4, &read, nullptr));
  EXPECT_EQ(dump, "MDMP");
  LARGE_INTEGER size{};
  ASSERT_TRUE(::GetFileSizeEx(handle.Get(), &size));
  std::cout << "minidump: " << size.QuadPart << " bytes\n";
  // Closing the handle deletes the file, without anyone asking.
  handle.Reset();
  EXPECT_TRUE(temp.Files().empty());
  // Delete is called after the file has already gone, so it must cope with a missing file.
  dump_file.Delete();
}

TEST(BuildCrashReportTest, TextPartsThenTheDumpThenTheClosingLine) {
  ScopedTempDirectory temp;
  CrashReportFields fields;
  fields.Set(CrashReportField::kName, u"Varlowen Tessel");
  fields.Set(CrashReportField::kOs, u"6.1.7601 Service Pack 1");
  fields.Set(CrashReportField::kCmdline, u"\"C:\\t.exe\" --channel=\x00e9");  // é: ANSI 0xE9

  TempFile dump_file;
  const ScopedFileHandle file = dump_file.CreateForDump();
  ASSERT_TRUE(file);
  DWORD written = 0;
  // Eight bytes including NULs leave the file position at the end, which tests that the dump is
  // read from its start.
  ASSERT_TRUE(::WriteFile(file.Get(), "MDMP\0\1\2\3", 8, &written, nullptr));
  // The filename attribute carries only the last path component of the dump path.
  const std::string file_name = crash_test::Narrow(
      std::wstring(dump_file.path()).substr(std::wstring(dump_file.path()).rfind(L'\\') + 1));

  struct Case {
    const char* name;
    HANDLE dump;
    const wchar_t* dump_path;
    std::string dump_part;
  };
  const std::string boundary = "-----------------------------7d9114302a0cb6\r\n";
  // A null handle and an invalid handle both mean no dump: the body holds only the text parts and
  // the closing line.
  const Case cases[] = {
      {"with dump (read from its start, whatever its position)", file.Get(), dump_file.path(),
       boundary + "Content-Disposition: form-data; name=\"dump_file\"; filename=\"" + file_name +
           "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + std::string("MDMP\0\1\2\3", 8) +
           "\r\n"},
      {"no dump", nullptr, L"", ""},
      {"no handle", INVALID_HANDLE_VALUE, L"C:\\no\\such\\vl1.tmp", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ReportBuffer report = BuildCrashReport(fields, c.dump, c.dump_path);
    ASSERT_FALSE(report.storage().empty());
    std::string expected;
    for (std::size_t i = 0; i < kCrashReportFieldCount; ++i) {
      // Every field is expected in the thread's ANSI code page, so the é in the command line
      // becomes the single byte 0xE9.
      std::string value = ThreadAnsi(fields.Get(static_cast<CrashReportField>(i)));
      expected += boundary + "Content-Disposition: form-data; name=\"" +
                  std::string(kCrashReportFieldNames[i]) + "\"\r\n\r\n" + value + "\r\n";
    }
    // The closing line is the boundary followed by two dashes.
    expected += c.dump_part + "-----------------------------7d9114302a0cb6--\r\n";
    // body() is the part of storage() that holds the finished request body.
    EXPECT_EQ(std::string(report.body().begin(), report.body().end()), expected);
  }
  // The thread's ANSI code page here is 1252: the é is one byte.
  EXPECT_EQ(ThreadAnsi(u"\x00e9"), "\xe9");
}

}  // namespace
}  // namespace crash
