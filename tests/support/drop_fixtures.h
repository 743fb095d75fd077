// Fixtures for drops and shortcuts: a data object that hands out given bytes per clipboard
// format (so a test can hand over text without its zero, or a broken file list), and the files a
// user drops (shortcut, Internet shortcut and plain files).
#ifndef TESSEL_TESTS_SUPPORT_DROP_FIXTURES_H_
#define TESSEL_TESTS_SUPPORT_DROP_FIXTURES_H_

#include <windows.h>
// After windows.h, which they need.
#include <objidl.h>
#include <shlobj.h>

#include <atomic>
#include <map>
#include <string>
#include <vector>

namespace test_support {

class FakeDataObject final : public IDataObject {
 public:
  FakeDataObject() = default;
  FakeDataObject(const FakeDataObject&) = delete;
  FakeDataObject& operator=(const FakeDataObject&) = delete;

  // The block GetData gives for format, exactly these bytes.
  void Set(CLIPFORMAT format, std::vector<unsigned char> bytes) {
    blocks_[format] = std::move(bytes);
  }
  // Text with its terminating zero.
  void SetText(CLIPFORMAT format, const std::wstring& text);
  // A DROPFILES list of wide paths.
  void SetFiles(const std::vector<std::wstring>& paths);
  // How many blocks GetData handed out; every one must be released by the reader.
  [[nodiscard]] int handed_out() const noexcept { return handed_out_; }

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override { return ++references_; }
  STDMETHODIMP_(ULONG) Release() override { return --references_; }  // lives on the stack
  STDMETHODIMP GetData(FORMATETC* format, STGMEDIUM* medium) override;
  STDMETHODIMP GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  STDMETHODIMP QueryGetData(FORMATETC* format) override;
  STDMETHODIMP GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
  STDMETHODIMP SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
  STDMETHODIMP DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
  STDMETHODIMP DUnadvise(DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }

 private:
  std::map<CLIPFORMAT, std::vector<unsigned char>> blocks_;
  int handed_out_ = 0;
  std::atomic<ULONG> references_ = 1;
};

// The registered format of a dragged link's address.
[[nodiscard]] CLIPFORMAT UrlFormat();

// Writes a shortcut file to target (a path) with arguments; true on success.
bool WriteShortcut(const std::wstring& file, const std::wstring& target,
                   const std::wstring& arguments = L"");
// Writes a shortcut file to a shell item (a virtual folder) by its item-ID list.
bool WriteShortcutToItem(const std::wstring& file, PCIDLIST_ABSOLUTE item);
// Writes a text file (an Internet shortcut is one: "[InternetShortcut]\r\nURL=...").
bool WriteTextFile(const std::wstring& file, const std::string& text);

}  // namespace test_support

#endif  // TESSEL_TESTS_SUPPORT_DROP_FIXTURES_H_
