/*
 * Finds NtQuerySystemInformation in ntdll at run time and calls it into a buffer that doubles
 * until the answer fits or a cap is reached. It then walks the handle table in that answer to pick
 * out the handles one process holds. Each entry is copied out of the byte buffer, so nothing
 * depends on the buffer's alignment.
 */
#include "base/win/system_information.h"

#include <cstdint>
#include <cstring>

namespace base::win {
namespace {

using NtQuerySystemInformationFunction = LONG(WINAPI*)(ULONG, void*, ULONG, ULONG*);
constexpr LONG kStatusInfoLengthMismatch = static_cast<LONG>(0xC0000004);
// Starting at 256 KiB, eight doublings reach this 64 MiB cap, so at most nine calls are made.
constexpr std::size_t kMaxBufferBytes = std::size_t{64} << 20;

// One row of the system handle table (SystemHandleInformation).
struct HandleEntry {
  ULONG owner_pid;
  BYTE object_type;
  BYTE flags;
  USHORT handle_value;
  void* object;
  ULONG access;
};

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
    // Any other failure, or a mismatch already at the cap, gives an empty buffer, which
    // HandlesOfProcess turns into nullopt.
    if (status != 0) return {};
    return buffer;
  }
}

std::optional<std::vector<HANDLE>> HandlesOfProcess(DWORD pid) {
  const std::vector<unsigned char> buffer = QuerySystemInformation(kSystemHandleInformation);
  if (buffer.size() < sizeof(ULONG)) return std::nullopt;
  ULONG count = 0;
  std::memcpy(&count, buffer.data(), sizeof(count));
  const std::size_t first = sizeof(void*);  // the entries are pointer-aligned after the count
  std::vector<HANDLE> handles;
  // Stops at the stated count or at the last entry that fits whole in the buffer, whichever comes
  // first.
  for (ULONG i = 0; i < count && first + (i + 1) * sizeof(HandleEntry) <= buffer.size(); ++i) {
    HandleEntry entry;
    std::memcpy(&entry, buffer.data() + first + i * sizeof(HandleEntry), sizeof(entry));
    if (entry.owner_pid == pid) {
      handles.push_back(reinterpret_cast<HANDLE>(std::uintptr_t{entry.handle_value}));
    }
  }
  return handles;
}

}  // namespace base::win
