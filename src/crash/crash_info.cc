/*
 * Gathers the text fields of a crash report into CrashReportFields. CollectCrashInfo clears the
 * fields and then fills them from process-wide sources: the program's file version, the command
 * line, the exception code, the module that holds the exception address, the Windows version and
 * the Internet Explorer version. The program version and the Internet Explorer path are computed
 * once in function-local statics and reused by later calls.
 */
#include "crash/crash_info.h"

#include <shlobj.h>
#include <shlwapi.h>

#include <array>
#include <cstdint>
#include <string>

#include "crash/crash_report_format.h"
#include "crash/file_version.h"
#include "base/win/wide.h"

namespace {

using base::win::AsU16;

// The program's own file version: it cannot change while the process runs.
const std::u16string& ProgramVersion() {
  static const std::u16string version = [] {
    std::array<wchar_t, MAX_PATH> path{};
    // A length of 0 means the program's path could not be read, and the version is then left
    // empty.
    const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), MAX_PATH);
    return length == 0 ? std::u16string() : crash::ReadFileVersion(path.data());
  }();
  return version;
}

// "<Program Files>\internet explorer\iexplore.exe", built once; empty when the folder is unknown.
const std::wstring& InternetExplorerPath() {
  static const std::wstring path = [] {
    std::array<wchar_t, MAX_PATH> folder{};
    if (FAILED(::SHGetFolderPathW(nullptr, CSIDL_PROGRAM_FILES, nullptr, SHGFP_TYPE_CURRENT,
                                  folder.data()))) {
      return std::wstring();
    }
    return std::wstring(folder.data()) + L"\\internet explorer\\iexplore.exe";
  }();
  return path;
}

std::u16string InternetExplorerVersion() {
  // The file version of iexplore.exe comes first; the registry value is used only when the path is
  // unknown or that file yields no version.
  if (!InternetExplorerPath().empty()) {
    std::u16string version = crash::ReadFileVersion(InternetExplorerPath().c_str());
    if (!version.empty()) return version;
  }
  // At most 260 bytes of the registry's own record of the version.
  std::array<wchar_t, 130> text{};
  DWORD type = 0;
  // SHGetValueW takes and returns a size in bytes: 130 wide characters are 260 bytes, and on
  // return size holds the bytes written, so size / 2 counts characters.
  DWORD size = sizeof(text);
  if (::SHGetValueW(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Internet Explorer", L"Version",
                    &type, text.data(), &size) != ERROR_SUCCESS ||
      type != REG_SZ) {
    return {};
  }
  // The stored value need not end in a terminator; forcing one into the last slot, together with
  // the size / 2 limit on wcsnlen, keeps the scan inside the array.
  text.back() = L'\0';
  return std::u16string(AsU16(std::wstring_view(text.data(), ::wcsnlen(text.data(), size / 2))));
}

std::u16string OsVersion() {
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof(info);
  if (!::GetVersionExW(&info)) return {};
  // Terminates the service-pack text even if the structure filled it to the end.
  info.szCSDVersion[std::size(info.szCSDVersion) - 1] = L'\0';
  return FormatOsVersion(info.dwMajorVersion, info.dwMinorVersion, info.dwBuildNumber,
                         AsU16(info.szCSDVersion));
}

void CollectModuleInfo(const void* address, CrashReportFields& fields) {
  MEMORY_BASIC_INFORMATION memory{};
  std::array<wchar_t, MAX_PATH> path{};
  // A free page (a call through a null pointer lands there) has no allocation base, and
  // GetModuleFileNameW(nullptr) would name the program instead.
  const bool found =
      ::VirtualQuery(address, &memory, sizeof(memory)) != 0 && memory.AllocationBase != nullptr &&
      ::GetModuleFileNameW(static_cast<HMODULE>(memory.AllocationBase), path.data(), MAX_PATH) != 0;
  if (!found) {
    fields.Set(CrashReportField::kModuleName, u"unknown");
    return;
  }
  fields.Set(CrashReportField::kModuleName, FileNamePart(AsU16(path.data())));
  fields.Set(CrashReportField::kModuleVersion, crash::ReadFileVersion(path.data()));
  // The offset of the address within its module: address 0x10012345 in a module allocated at
  // 0x10000000 gives 0x12345.
  fields.Set(CrashReportField::kExceptionOffset,
             FormatHex32(reinterpret_cast<std::uintptr_t>(address) -
                         reinterpret_cast<std::uintptr_t>(memory.AllocationBase)));
}

}  // namespace

void CollectCrashInfo(const EXCEPTION_RECORD& record, CrashReportFields& fields) {
  fields.Clear();
  fields.Set(CrashReportField::kName, kCrashReportProductName);
  fields.Set(CrashReportField::kVersion1, ProgramVersion());
  fields.Set(CrashReportField::kVersion2, ProgramVersion());
  fields.Set(CrashReportField::kCmdline, AsU16(::GetCommandLineW()));
  fields.Set(CrashReportField::kExceptionCode, FormatHex32(record.ExceptionCode));
  // A record with a null ExceptionAddress, such as the zeroed record used when there are no
  // pointers, falls in a free page and gives the module name "unknown" with no version or offset.
  CollectModuleInfo(record.ExceptionAddress, fields);
  fields.Set(CrashReportField::kOs, OsVersion());
  fields.Set(CrashReportField::kIe, InternetExplorerVersion());
}
