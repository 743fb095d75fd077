// What the hosting window does with drops its control refused, and the drop target it gives the
// control.
#include <shellapi.h>
#include <shlwapi.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "base/win/ordinal_text.h"
#include "base/win/scoped_stg_medium.h"
#include "base/win/wide.h"
#include "embedding/dropped_text.h"
#include "embedding/win/c_drop_target.h"
#include "embedding/win/shortcut_resolution.h"
#include "hosting_window/c_browser_wnd.h"

namespace {

using base::win::StartsWithNoCase;

// The registered format of a dragged link's address.
constexpr wchar_t kUrlFormatName[] = L"UniformResourceLocatorW";

FORMATETC FormatOf(CLIPFORMAT format) noexcept {
  return FORMATETC{format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
}

// The text of a dropped block, read within the block (another program filled it): up to the
// first zero, the block's end or max_chars.
std::optional<std::wstring> ReadText(IDataObject* data, CLIPFORMAT format, std::size_t max_chars) {
  FORMATETC wanted = FormatOf(format);
  base::win::ScopedStgMedium medium;
  if (FAILED(data->GetData(&wanted, medium.Put())) || !medium.Global()) return std::nullopt;
  const base::win::ScopedGlobalLock lock(medium.Global());
  if (!lock.data()) return std::nullopt;
  const auto* text = static_cast<const wchar_t*>(lock.data());
  const std::size_t limit = std::min(lock.size() / sizeof(wchar_t), max_chars);
  return std::wstring(text, ::wcsnlen(text, limit));
}

// Whether a DROPFILES block's list of names lies within the block and ends with its double zero,
// so that DragQueryFileW does not read past it.
bool WellFormedFileList(const void* block, std::size_t size) noexcept {
  if (size < sizeof(DROPFILES)) return false;
  DROPFILES header;
  std::memcpy(&header, block, sizeof(header));
  if (header.pFiles < sizeof(DROPFILES) || header.pFiles >= size) return false;
  const auto* bytes = static_cast<const unsigned char*>(block) + header.pFiles;
  const std::size_t length = size - header.pFiles;
  const std::size_t unit = header.fWide ? sizeof(wchar_t) : 1;
  // Two zero units in a row end the list (an empty list is a single pair).
  bool previous_zero = false;
  for (std::size_t at = 0; at + unit <= length; at += unit) {
    bool zero = true;
    for (std::size_t b = 0; b < unit; ++b) zero = zero && bytes[at + b] == 0;
    if (zero && (previous_zero || at == 0)) return true;
    previous_zero = zero;
  }
  return false;
}

// The paths of dropped files, each of any length; empty when there are none.
std::vector<std::wstring> ReadFiles(IDataObject* data) {
  FORMATETC wanted = FormatOf(CF_HDROP);
  base::win::ScopedStgMedium medium;
  if (FAILED(data->GetData(&wanted, medium.Put())) || !medium.Global()) return {};
  {
    const base::win::ScopedGlobalLock lock(medium.Global());
    if (!lock.data() || !WellFormedFileList(lock.data(), lock.size())) return {};
  }
  const auto drop = static_cast<HDROP>(medium.Global());
  std::vector<std::wstring> files;
  const UINT count = ::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    const UINT length = ::DragQueryFileW(drop, i, nullptr, 0);
    if (length == 0) continue;
    std::wstring path(length + 1, L'\0');
    path.resize(::DragQueryFileW(drop, i, path.data(), length + 1));
    files.push_back(std::move(path));
  }
  return files;
}

bool IsScriptAddress(std::wstring_view address) noexcept {
  return StartsWithNoCase(address, L"javascript:") || StartsWithNoCase(address, L"vbscript:");
}

}  // namespace

HRESULT CBrowserWnd::Drop(IDataObject* data, DWORD /*keys*/, POINTL /*point*/, DWORD* /*effect*/) {
  if (!data) return S_OK;
  const std::vector<std::wstring> files = ReadFiles(data);
  if (!files.empty()) {
    for (const std::wstring& path : files) OpenDroppedFile(path);
    return S_OK;
  }
  static const auto url_format =
      static_cast<CLIPFORMAT>(::RegisterClipboardFormatW(kUrlFormatName));
  if (url_format) {
    if (const std::optional<std::wstring> url = ReadText(data, url_format, kMaxUrlChars)) {
      OpenDroppedText(*url);
      return S_OK;
    }
  }
  if (const std::optional<std::wstring> text =
          ReadText(data, CF_UNICODETEXT, std::numeric_limits<std::size_t>::max())) {
    OpenDroppedText(*text);
    return CDropTarget::kTakenAsText;
  }
  return S_OK;
}

void CBrowserWnd::OpenDroppedText(std::wstring_view dropped) {
  const std::u16string_view text = embedding::StripBrowserDragPrefixes(base::win::AsU16(dropped));
  if (embedding::LooksLikeSearchText(text)) {
    OnSearchText(std::wstring(base::win::AsWide(text)));
    return;
  }
  const std::wstring address = DroppedAddress(base::win::AsWide(text));
  if (!address.empty()) Navigate(address, true, false, true);
}

void CBrowserWnd::OpenDroppedFile(const std::wstring& path) {
  // A file is never words to search for, whatever its name holds ("..", spaces).
  const std::wstring address = DroppedAddress(path);
  if (!address.empty()) Navigate(address, true, false, true);
}

std::wstring CBrowserWnd::DroppedAddress(std::wstring_view text) const {
  if (!shortcut::FilePathOf(text)) return std::wstring(text);
  // A file, or a shortcut file whose target is opened instead. The target is whatever the file
  // says: a script address is not opened, a file goes as its file: address (so that nothing
  // runs it), and an item that has neither address nor path (a virtual folder) has nothing the
  // browser could open.
  const std::wstring target = shortcut::ResolveShortcut(text);
  if (target.empty() || IsScriptAddress(target)) return {};
  if (const std::optional<std::wstring> path = shortcut::FilePathOf(target)) {
    std::wstring url(kMaxUrlChars + 1, L'\0');
    DWORD size = static_cast<DWORD>(url.size());
    if (FAILED(::UrlCreateFromPathW(path->c_str(), url.data(), &size, 0))) return {};
    url.resize(::wcsnlen(url.c_str(), url.size()));
    return url;
  }
  return ::PathIsURLW(target.c_str()) ? target : std::wstring();
}

HRESULT CBrowserWnd::WrapDropTarget(IDropTarget* control_target, IDropTarget** out) noexcept {
  return CDropTarget::Create(control_target, this, out);
}
