#include "base/win/system_information.h"

namespace base::win {
namespace {

using NtQuerySystemInformationFunction = LONG(WINAPI*)(ULONG, void*, ULONG, ULONG*);
constexpr LONG kStatusInfoLengthMismatch = static_cast<LONG>(0xC0000004);
constexpr std::size_t kMaxBufferBytes = std::size_t{64} << 20;

}  // namespace

std::vector<unsigned char> QuerySystemInformation(ULONG information_class) {
  const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  const auto query =
      ntdll ? reinterpret_cast<NtQuerySystemInformationFunction>(
                  reinterpret_cast<void*>(::GetProcAddress(ntdll, "NtQuerySystemInformation")))
            : nullptr;
  if (!query) return {};
  std::vector<unsigned char> buffer(256 * 1024);
  for (;;) {
    ULONG needed = 0;
    const LONG status =
        query(information_class, buffer.data(), static_cast<ULONG>(buffer.size()), &needed);
    if (status == kStatusInfoLengthMismatch && buffer.size() < kMaxBufferBytes) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (status != 0) return {};
    return buffer;
  }
}

}  // namespace base::win
