/*
 * Counts another process's handles by object type. TakeHandleCensus gets the process's handle
 * values, then copies each one into this process, because NtQueryObject can only name a handle
 * that this process owns. TypeName asks NtQueryObject, looked up at run time from ntdll, for the
 * type name of each copy. The sorted tally becomes one "name count" string.
 */
#include "tools/browser_sim/win/handle_census.h"

// winternl.h needs windows.h first.
#include <winternl.h>

#include <map>
#include <optional>
#include <vector>

#include "base/win/scoped_handle.h"
#include "base/win/system_information.h"
#include "base/win/text_conversion.h"

namespace browser_sim {
namespace {

// Information class passed to NtQueryObject; the reply starts with the type name as a
// UNICODE_STRING.
constexpr int kObjectTypeInformation = 2;
using NtQueryObjectFunction = LONG(WINAPI*)(HANDLE, int, void*, ULONG, ULONG*);

// Looked up at run time; null when ntdll or the export is missing, and TakeHandleCensus then gives
// up on types.
NtQueryObjectFunction QueryObjectFunction() {
  const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  return ntdll ? reinterpret_cast<NtQueryObjectFunction>(
                     reinterpret_cast<void*>(::GetProcAddress(ntdll, "NtQueryObject")))
               : nullptr;
}

std::string TypeName(NtQueryObjectFunction query_object, HANDLE handle) {
  // Type name and its characters land in this buffer; a reply that does not fit makes the query
  // fail, which reads as "?".
  alignas(8) unsigned char info[512] = {};
  if (query_object(handle, kObjectTypeInformation, info, sizeof(info), nullptr) != 0) return "?";
  const auto* name = reinterpret_cast<const UNICODE_STRING*>(info);
  if (!name->Buffer || name->Length == 0) return "?";
  // Length counts bytes, so 10 bytes are the 5 characters of "Event".
  return base::win::ToUtf8Lossy(std::wstring_view(name->Buffer, name->Length / sizeof(wchar_t)));
}

}  // namespace

HandleCensus TakeHandleCensus(DWORD pid) {
  HandleCensus census;
  const std::optional<std::vector<HANDLE>> handles = base::win::HandlesOfProcess(pid);
  // Without the handle list both fields keep their defaults: total -1 and an empty by_type.
  if (!handles) return census;
  // Set before any copying, so total is still reported when the types below cannot be read.
  census.total = static_cast<std::int64_t>(handles->size());

  const NtQueryObjectFunction query_object = QueryObjectFunction();
  // PROCESS_DUP_HANDLE is the only access DuplicateHandle needs on the source process.
  const base::win::ScopedHandle process(::OpenProcess(PROCESS_DUP_HANDLE, FALSE, pid));
  if (!query_object || !process) return census;
  std::map<std::string, int> types;
  for (const HANDLE value : *handles) {
    HANDLE copy = nullptr;
    if (!::DuplicateHandle(process.Get(), value, ::GetCurrentProcess(), &copy, 0, FALSE,
                           DUPLICATE_SAME_ACCESS)) {
      // A handle that cannot be copied still counts, under "?", so the counts in by_type add up to
      // total.
      ++types["?"];
      continue;
    }
    // Closes the copy after its type is read, so the census leaves no handles open here.
    const base::win::ScopedHandle owned(copy);
    ++types[TypeName(query_object, owned.Get())];
  }
  // std::map orders names bytewise, so {File 3, Event 2, ? 1} prints as "? 1 Event 2 File 3".
  for (const auto& [name, n] : types) {
    if (!census.by_type.empty()) census.by_type += ' ';
    census.by_type += name + ' ' + std::to_string(n);
  }
  return census;
}

}  // namespace browser_sim
