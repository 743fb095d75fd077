/*
 * Serves the control's TravelLog through ITravelLogStg. Each query builds fresh
 * TravelLogEntryObject snapshots holding an index, an address and a title, so these objects do not
 * follow later changes to the log. TravelTo recognises only such objects, by their private IID,
 * and asks the control to travel to the stored index. The enumerating methods hand the selected
 * list to a ListEnumerator, and FindEntries filters that list by address first.
 */
#include "travel_log_storage.h"

#include "base/win/com_ptr.h"
#include "base/win/scoped_co_task_memory.h"
#include "call_log.h"
#include "list_enumerator.h"
#include "web_browser_control.h"

namespace standin {

using base::win::ComPtr;
using base::win::MakeCom;
namespace {

// A private identifier by which an entry of ours is recognised.
constexpr GUID kIidStandinTravelEntry = {
    0x1f2d7a60, 0x3c1b, 0x4e8a, {0x9d, 0x55, 0x6b, 0x2e, 0x80, 0x11, 0xa4, 0x37}};

// Returns a CoTaskMemAlloc copy that includes the terminating null, for the caller to free with
// CoTaskMemFree; for example, "abc" takes 8 bytes.
HRESULT ReturnTaskString(const std::wstring& text, LPWSTR* out) {
  if (!out) return E_POINTER;
  *out = static_cast<LPWSTR>(::CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
  if (!*out) return E_OUTOFMEMORY;
  std::copy(text.c_str(), text.c_str() + text.size() + 1, *out);
  return S_OK;
}

using EntryEnumerator = ListEnumerator<IEnumTravelLogEntry, ITravelLogEntry, ITravelLogEntry*>;

}  // namespace

// Returns null for entries not made here, because only TravelLogEntryObject answers the private
// IID.
TravelLogEntryObject* TravelLogEntryObject::Unwrap(IUnknown* object) noexcept {
  return UnwrapAs<TravelLogEntryObject, Stubs<ITravelLogEntry>>(object, kIidStandinTravelEntry);
}

void* TravelLogEntryObject::QueryOther(REFIID iid) noexcept {
  return iid == kIidStandinTravelEntry ? Identity() : nullptr;
}

HRESULT TravelLogEntryObject::GetTitle(LPWSTR* out) { return ReturnTaskString(title_, out); }
HRESULT TravelLogEntryObject::GetURL(LPWSTR* out) { return ReturnTaskString(url_, out); }

std::vector<ComPtr<ITravelLogEntry>> TravelLogStorage::Select(DWORD flags) const {
  const TravelLog& log = control_->travel_log();
  std::vector<ComPtr<ITravelLogEntry>> out;
  const auto add = [&](int index) {
    if (const TravelEntry* entry = log.At(index)) {
      out.push_back(MakeCom<TravelLogEntryObject>(index, entry->url, entry->title));
    }
  };
  if (flags & TLEF_RELATIVE_BACK) {
    // Back entries run nearest first, from current - 1 down to 0. With current at 2 and all flags
    // set, the order is 1, 0, 2, then 3 onward.
    for (int i = log.current() - 1; i >= 0; --i) add(i);
  }
  // An empty log, where current is -1, contributes no current entry.
  if ((flags & TLEF_RELATIVE_INCLUDE_CURRENT) && log.current() >= 0) add(log.current());
  if (flags & TLEF_RELATIVE_FORE) {
    for (int i = log.current() + 1; i < log.size(); ++i) add(i);
  }
  return out;
}

HRESULT TravelLogStorage::TravelTo(ITravelLogEntry* entry) {
  const TravelLogEntryObject* ours = TravelLogEntryObject::Unwrap(entry);
  // The call is logged before the entry is checked, with index -1 when the entry is not one of
  // ours.
  LogCall(control_->id(), "TravelLogTravelTo", LogFields().Add("index", ours ? ours->index() : -1));
  if (!ours) return E_INVALIDARG;
  return control_->TravelTo(ours->index());
}

HRESULT TravelLogStorage::EnumEntries(TLENUMF flags, IEnumTravelLogEntry** out) {
  if (!out) return E_POINTER;
  *out = MakeCom<EntryEnumerator>(Select(static_cast<DWORD>(flags))).Detach();
  return S_OK;
}

HRESULT TravelLogStorage::FindEntries(TLENUMF flags, LPCWSTR url, IEnumTravelLogEntry** out) {
  if (!out) return E_POINTER;
  std::vector<ComPtr<ITravelLogEntry>> found;
  for (ComPtr<ITravelLogEntry>& entry : Select(static_cast<DWORD>(flags))) {
    LPWSTR raw_text = nullptr;
    const HRESULT got = entry->GetURL(&raw_text);
    // The string that GetURL allocated is freed when text goes out of scope.
    const base::win::ScopedCoTaskMemory<LPWSTR> text(raw_text);
    // Addresses are compared whole and without regard to case. A null url matches nothing and
    // yields an empty enumerator.
    if (SUCCEEDED(got) && text && url && _wcsicmp(text.Get(), url) == 0) found.push_back(entry);
  }
  *out = MakeCom<EntryEnumerator>(std::move(found)).Detach();
  return S_OK;
}

HRESULT TravelLogStorage::GetCount(TLENUMF flags, DWORD* count) {
  if (!count) return E_POINTER;
  *count = static_cast<DWORD>(Select(static_cast<DWORD>(flags)).size());
  LogCall(control_->id(), "TravelLogGetCount",
          LogFields().AddHex("flags", static_cast<unsigned long>(flags)).Add("count", *count));
  return S_OK;
}

HRESULT TravelLogStorage::GetRelativeEntry(int offset, ITravelLogEntry** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  const TravelLog& log = control_->travel_log();
  // offset is relative to the current entry: -1 is the previous page and 0 is the current one. An
  // index outside the log gives E_FAIL.
  const int index = log.current() + offset;
  const TravelEntry* entry = log.At(index);
  if (!entry) return E_FAIL;
  *out = MakeCom<TravelLogEntryObject>(index, entry->url, entry->title).Detach();
  return S_OK;
}

}  // namespace standin
