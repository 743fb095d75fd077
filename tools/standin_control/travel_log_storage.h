// ITravelLogStg of the control (QueryService(IID_ITravelLogStg)): counts and entries of its
// history, and travelling to an entry. Entries are snapshots (index, address, title).
#ifndef TESSEL_TOOLS_STANDIN_CONTROL_TRAVEL_LOG_STORAGE_H_
#define TESSEL_TOOLS_STANDIN_CONTROL_TRAVEL_LOG_STORAGE_H_

#include <tlogstg.h>
#include <windows.h>

#include <string>
#include <vector>

#include "com_class.h"
#include "com_ptr.h"
#include "com_stubs.h"

namespace standin {

class WebBrowserControl;

class TravelLogEntryObject final : public ComClass<TravelLogEntryObject, Stubs<ITravelLogEntry>> {
 public:
  TravelLogEntryObject(int index, std::wstring url, std::wstring title)
      : index_(index), url_(std::move(url)), title_(std::move(title)) {}
  [[nodiscard]] int index() const noexcept { return index_; }
  [[nodiscard]] static TravelLogEntryObject* Unwrap(IUnknown* object) noexcept;

  HRESULT STDMETHODCALLTYPE GetTitle(LPWSTR* out) override;
  HRESULT STDMETHODCALLTYPE GetURL(LPWSTR* out) override;

 protected:
  void* QueryOther(REFIID iid) noexcept override;

 private:
  int index_;
  std::wstring url_;
  std::wstring title_;
};

class TravelLogStorage final : public ComClass<TravelLogStorage, Stubs<ITravelLogStg>> {
 public:
  explicit TravelLogStorage(ComPtr<WebBrowserControl> control) : control_(std::move(control)) {}

  HRESULT STDMETHODCALLTYPE TravelTo(ITravelLogEntry* entry) override;
  HRESULT STDMETHODCALLTYPE EnumEntries(TLENUMF flags, IEnumTravelLogEntry** out) override;
  HRESULT STDMETHODCALLTYPE FindEntries(TLENUMF flags, LPCWSTR url,
                                        IEnumTravelLogEntry** out) override;
  HRESULT STDMETHODCALLTYPE GetCount(TLENUMF flags, DWORD* count) override;
  HRESULT STDMETHODCALLTYPE GetRelativeEntry(int offset, ITravelLogEntry** out) override;

 private:
  // The entries a TLENUMF set selects: back entries nearest first, then the current one, then
  // forward entries nearest first.
  [[nodiscard]] std::vector<ComPtr<ITravelLogEntry>> Select(DWORD flags) const;

  ComPtr<WebBrowserControl> control_;
};

}  // namespace standin

#endif  // TESSEL_TOOLS_STANDIN_CONTROL_TRAVEL_LOG_STORAGE_H_
