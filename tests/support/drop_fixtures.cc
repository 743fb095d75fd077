/*
 * Implements FakeDataObject's data and the file writers drop tests need. Set stores bytes per
 * clipboard format, and SetText and SetFiles build such blocks. GetData copies the stored block
 * into a new movable global block on each call and counts it. The shortcut writers create a shell
 * link object, set its target and save it through IPersistFile.
 */
#include "tests/support/drop_fixtures.h"

#include <shlobj.h>

#include <cstring>

#include "base/win/com_ptr.h"
#include "base/win/scoped_handle.h"

namespace test_support {

void FakeDataObject::SetText(CLIPFORMAT format, const std::wstring& text) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.c_str());
  // Copies size + 1 wide characters so the terminating zero is included, e.g. L"ab" gives 6 bytes.
  Set(format, std::vector<unsigned char>(bytes, bytes + (text.size() + 1) * sizeof(wchar_t)));
}

void FakeDataObject::SetFiles(const std::vector<std::wstring>& paths) {
  std::wstring list;
  // Each path ends with its own zero and the list ends with one more, so the paths "a" and "b"
  // become a\0b\0\0.
  for (const std::wstring& path : paths) list += path + L'\0';
  list += L'\0';
  // The block is zero-filled, so any byte the copies below do not overwrite stays zero.
  std::vector<unsigned char> block(sizeof(DROPFILES) + list.size() * sizeof(wchar_t), 0);
  DROPFILES header{};
  // pFiles is the offset from the block's start to the list, which follows the header directly;
  // fWide marks the paths as wide characters.
  header.pFiles = sizeof(DROPFILES);
  header.fWide = TRUE;
  std::memcpy(block.data(), &header, sizeof(header));
  std::memcpy(block.data() + sizeof(DROPFILES), list.data(), list.size() * sizeof(wchar_t));
  Set(CF_HDROP, std::move(block));
}

STDMETHODIMP FakeDataObject::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  // Only IUnknown and IDataObject are offered, and out is set to null for any other interface.
  if (iid == IID_IUnknown || iid == IID_IDataObject) {
    *out = static_cast<IDataObject*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

STDMETHODIMP FakeDataObject::QueryGetData(FORMATETC* format) {
  if (!format) return E_INVALIDARG;
  if (!blocks_.contains(format->cfFormat)) return DV_E_FORMATETC;
  // Only HGLOBAL media are served, so a stored format asked for in another medium gets DV_E_TYMED.
  return (format->tymed & TYMED_HGLOBAL) ? S_OK : DV_E_TYMED;
}

STDMETHODIMP FakeDataObject::GetData(FORMATETC* format, STGMEDIUM* medium) {
  if (!medium) return E_INVALIDARG;
  const HRESULT known = QueryGetData(format);
  if (known != S_OK) return known;
  // operator[] inserts nothing here, because QueryGetData has already confirmed that the format is
  // stored.
  const std::vector<unsigned char>& bytes = blocks_[format->cfFormat];
  // GlobalAlloc rounds small sizes up; the block's own size is what a reader can rely on.
  HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, bytes.empty() ? 1 : bytes.size());
  if (!memory) return E_OUTOFMEMORY;
  if (!bytes.empty()) {
    std::memcpy(::GlobalLock(memory), bytes.data(), bytes.size());
    ::GlobalUnlock(memory);
  }
  medium->tymed = TYMED_HGLOBAL;
  medium->hGlobal = memory;
  // With no pUnkForRelease, the reader owns the memory and must free it, and each block handed out
  // is counted in handed_out_.
  medium->pUnkForRelease = nullptr;
  ++handed_out_;
  return S_OK;
}

CLIPFORMAT UrlFormat() {
  // Registering an already registered name returns the same format, so repeated calls agree.
  return static_cast<CLIPFORMAT>(::RegisterClipboardFormatW(L"UniformResourceLocatorW"));
}

namespace {

bool SaveLink(const base::win::ComPtr<IShellLinkW>& link, const std::wstring& file) {
  const auto persist = link.As<IPersistFile>();
  return persist && SUCCEEDED(persist->Save(file.c_str(), TRUE));
}

base::win::ComPtr<IShellLinkW> NewLink() {
  base::win::ComPtr<IShellLinkW> link;
  // The result is discarded, and a failure leaves link null, which every caller checks.
  static_cast<void>(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                       IID_IShellLinkW, link.PutVoid()));
  return link;
}

}  // namespace

bool WriteShortcut(const std::wstring& file, const std::wstring& target,
                   const std::wstring& arguments) {
  const auto link = NewLink();
  if (!link || FAILED(link->SetPath(target.c_str()))) return false;
  // Arguments are set only when given, so an empty string leaves the link without any.
  if (!arguments.empty() && FAILED(link->SetArguments(arguments.c_str()))) return false;
  return SaveLink(link, file);
}

bool WriteShortcutToItem(const std::wstring& file, PCIDLIST_ABSOLUTE item) {
  const auto link = NewLink();
  return link && SUCCEEDED(link->SetIDList(item)) && SaveLink(link, file);
}

bool WriteTextFile(const std::wstring& file, const std::string& text) {
  base::win::ScopedFileHandle handle(::CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr,
                                                   CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!handle) return false;
  DWORD written = 0;
  // Succeeds only when every byte was written; CREATE_ALWAYS replaces an existing file.
  return ::WriteFile(handle.Get(), text.data(), static_cast<DWORD>(text.size()), &written,
                     nullptr) &&
         written == text.size();
}

}  // namespace test_support
