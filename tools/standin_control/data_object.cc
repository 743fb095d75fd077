/*
 * Serves a single format chosen by the kind. QueryGetData accepts only that clipboard format in
 * global memory, GetData builds a new HGLOBAL with Make on every call, and EnumFormatEtc reports
 * just that one format. Text and links are copied as null-terminated wide strings, while files are
 * laid out as a DROPFILES header followed by a double-null-terminated list of wide paths.
 * pUnkForRelease is null, so the receiver frees each returned block.
 */
#include "data_object.h"

#include <shellapi.h>
#include <shlobj.h>

#include <cstring>

namespace standin {

DataObject::DataObject(Kind kind, std::wstring text, std::vector<std::wstring> files)
    : kind_(kind), text_(std::move(text)), files_(std::move(files)) {}

CLIPFORMAT DataObject::Format() const noexcept {
  switch (kind_) {
    case Kind::kText:
      return CF_UNICODETEXT;
    case Kind::kUrl:
      // RegisterClipboardFormatW returns the same number for the same name within a session, so
      // calling it on every query stays consistent.
      return static_cast<CLIPFORMAT>(::RegisterClipboardFormatW(L"UniformResourceLocatorW"));
    case Kind::kFiles:
      return CF_HDROP;
  }
  return 0;
}

HGLOBAL DataObject::Make() const {
  if (kind_ != Kind::kFiles) {
    // Includes the terminating null: text "ab" needs (2 + 1) * 2 = 6 bytes.
    const size_t bytes = (text_.size() + 1) * sizeof(wchar_t);
    HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (!memory) return nullptr;
    std::memcpy(::GlobalLock(memory), text_.c_str(), bytes);
    ::GlobalUnlock(memory);
    return memory;
  }
  std::wstring list;
  // Files "a" and "bc" give a\0bc\0 plus the final \0, which is 6 characters or 12 bytes after the
  // header.
  for (const std::wstring& file : files_) list += file + L'\0';
  list += L'\0';
  const size_t bytes = sizeof(DROPFILES) + list.size() * sizeof(wchar_t);
  // Zero-initialized, so the DROPFILES point and fNC fields stay zero.
  HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
  if (!memory) return nullptr;
  auto* drop = static_cast<DROPFILES*>(::GlobalLock(memory));
  // pFiles is the byte offset of the list from the start of the block, which begins right after
  // the header.
  drop->pFiles = sizeof(DROPFILES);
  drop->fWide = TRUE;
  std::memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), list.data(),
              list.size() * sizeof(wchar_t));
  ::GlobalUnlock(memory);
  return memory;
}

HRESULT DataObject::QueryGetData(FORMATETC* format) {
  if (!format) return E_INVALIDARG;
  if (format->cfFormat != Format()) return DV_E_FORMATETC;
  // tymed is a bit mask, so a request accepting several media passes if global memory is among
  // them.
  if (!(format->tymed & TYMED_HGLOBAL)) return DV_E_TYMED;
  return S_OK;
}

HRESULT DataObject::GetData(FORMATETC* format, STGMEDIUM* medium) {
  if (!medium) return E_INVALIDARG;
  const HRESULT ok = QueryGetData(format);
  if (ok != S_OK) return ok;
  medium->tymed = TYMED_HGLOBAL;
  medium->hGlobal = Make();
  medium->pUnkForRelease = nullptr;
  // When allocation fails, the medium still reads TYMED_HGLOBAL with a null handle.
  return medium->hGlobal ? S_OK : E_OUTOFMEMORY;
}

HRESULT DataObject::EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // Only the get direction is enumerated.
  if (direction != DATADIR_GET) return E_NOTIMPL;
  FORMATETC format{Format(), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  return ::SHCreateStdEnumFmtEtc(1, &format, out);
}

}  // namespace standin
