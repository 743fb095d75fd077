/*
 * Turns dropped or typed input into something the control can navigate to. ResolveShortcut trims
 * the input and turns it into a local path through FilePathOf. By extension, a ".lnk" file goes
 * through the shell link object, or a shell folder parse when the link has no file-system path,
 * and a ".url" file goes through its InternetShortcut section; any other input passes through.
 * MakePostData and MakeShellTarget fill VARIANTs for navigation and leave the VARIANT as it was
 * whenever they refuse.
 */
#include "embedding/win/shortcut_resolution.h"

#include <shlobj.h>
#include <shlwapi.h>

#include <cstring>
#include <cwctype>
#include <utility>
#include <vector>

#include "base/win/com_ptr.h"
#include "base/win/ordinal_text.h"
#include "base/win/scoped_com_initializer.h"
#include "base/win/scoped_safe_array.h"
#include "embedding/win/c_shell_folder.h"

namespace shortcut {
namespace {

using base::win::EqualsNoCase;
using base::win::StartsWithNoCase;

// The length cap shared with CShellFolder; buffers get one more unit for the NUL.
constexpr std::size_t kMaxChars = CShellFolder::kMaxChars;
constexpr std::size_t kBufferChars = kMaxChars + 1;

// Accepts "C:\..." or "c:/..." (letter, colon, slash) and anything that starts with two
// backslashes. "C:file" and "\dir" count as relative and are refused.
bool IsAbsolutePath(std::wstring_view text) noexcept {
  const bool drive =
      text.size() >= 3 &&
      ((text[0] >= L'A' && text[0] <= L'Z') || (text[0] >= L'a' && text[0] <= L'z')) &&
      text[1] == L':' && (text[2] == L'\\' || text[2] == L'/');
  const bool unc = text.size() >= 3 && text[0] == L'\\' && text[1] == L'\\';
  return drive || unc;
}

// The text after the last ".", or nothing when there is none.
std::wstring_view Extension(std::wstring_view path) noexcept {
  // Takes the last dot anywhere, even one in a folder name: "C:\a.b\file" gives "b\file", which
  // matches neither "lnk" nor "url".
  const std::size_t dot = path.rfind(L'.');
  return dot == std::wstring_view::npos ? std::wstring_view() : path.substr(dot + 1);
}

std::wstring Trimmed(std::wstring_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && std::iswspace(text[begin])) ++begin;
  while (end > begin && std::iswspace(text[end - 1])) --end;
  return std::wstring(text.substr(begin, end - begin));
}

// Stops at the first NUL or at the buffer's end, so a buffer filled without a terminator still
// gives bounded text.
std::wstring FromBuffer(const std::vector<wchar_t>& buffer) {
  return std::wstring(buffer.data(), ::wcsnlen(buffer.data(), buffer.size()));
}

std::wstring ResolveShortcutFile(const std::wstring& path) {
  // The view resolves the browser's navigations on the main thread, which keeps no apartment of
  // its own; a control thread's apartment is only counted once more.
  const base::win::ScopedComInitializer com(COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  // A shortcut to an item with no file-system path gives no path here and goes to the shell folder
  // below.
  if (std::optional<std::wstring> target = GetShortcutTarget(path, ShortcutField::kPath)) {
    // A desktop shortcut to the browser program opens the page in its arguments.
    if (::StrStrIW(target->c_str(), L"iexplore.exe")) {
      std::optional<std::wstring> arguments = GetShortcutTarget(path, ShortcutField::kArguments);
      // Empty arguments leave the program's own path as the target.
      if (arguments && !arguments->empty()) return std::move(*arguments);
    }
    return std::move(*target);
  }
  // A shortcut to something that has no file-system path (a virtual folder).
  CShellFolder shell;
  const ScopedItemIdList item = shell.ParseName(path);
  // Only an item the shell marks as a link is resolved; anything else gives empty text.
  if (!item.Get() || !shell.IsLink(item.Get())) return {};
  return shell.ResolveLinkTarget(item.Get());
}

std::wstring ReadInternetShortcut(const std::wstring& path) {
  // A missing section or key leaves the default "" in the buffer, so the result is empty. A longer
  // URL is cut to fit the buffer.
  std::vector<wchar_t> address(kBufferChars, L'\0');
  ::GetPrivateProfileStringW(L"InternetShortcut", L"URL", L"", address.data(),
                             static_cast<DWORD>(address.size()), path.c_str());
  return FromBuffer(address);
}

}  // namespace

// A URL that is not "file:" is refused before any conversion. A converted "file:" path must still
// pass the absolute-path test.
std::optional<std::wstring> FilePathOf(std::wstring_view input) {
  if (input.empty()) return std::nullopt;
  std::wstring text(input);
  if (::PathIsURLW(text.c_str())) {
    if (!StartsWithNoCase(text, L"file:")) return std::nullopt;
    std::vector<wchar_t> path(kBufferChars, L'\0');
    DWORD size = static_cast<DWORD>(path.size());
    if (FAILED(::PathCreateFromUrlW(text.c_str(), path.data(), &size, 0))) return std::nullopt;
    text = FromBuffer(path);
  }
  if (!IsAbsolutePath(text)) return std::nullopt;
  return text;
}

std::wstring ResolveShortcut(std::wstring_view input) {
  std::wstring out;
  // The path test runs on trimmed input. Input that is no shortcut is copied untrimmed and trimmed
  // at the end.
  const std::optional<std::wstring> path = FilePathOf(Trimmed(input));
  const std::wstring_view extension = path ? Extension(*path) : std::wstring_view();
  if (path && EqualsNoCase(extension, L"lnk")) {
    out = ResolveShortcutFile(*path);
  } else if (path && EqualsNoCase(extension, L"url")) {
    out = ReadInternetShortcut(*path);
  } else {
    out = input;
  }
  // Cut before the final trim, so the result never exceeds the cap.
  if (out.size() > kMaxChars) out.resize(kMaxChars);
  return Trimmed(out);
}

// Needs COM on the calling thread; ResolveShortcutFile initialises it, and other callers must do
// so themselves. The link object loads the file read-only and gives back one field.
std::optional<std::wstring> GetShortcutTarget(std::wstring_view path, ShortcutField field) {
  base::win::ComPtr<IShellLinkW> link;
  if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                link.PutVoid())) ||
      !link) {
    return std::nullopt;
  }
  const auto file = link.As<IPersistFile>();
  if (!file) return std::nullopt;
  std::wstring name(path);
  // The short name loads where the long one has characters the link code cannot take.
  if (const DWORD needed = ::GetShortPathNameW(name.c_str(), nullptr, 0); needed > 0) {
    // The first call returns the size including the NUL. The second returns the length, or zero on
    // failure, in which case the long name is kept.
    std::vector<wchar_t> short_name(needed, L'\0');
    if (::GetShortPathNameW(name.c_str(), short_name.data(), needed) > 0) {
      name = FromBuffer(short_name);
    }
  }
  if (FAILED(file->Load(name.c_str(), STGM_READ))) return std::nullopt;
  std::vector<wchar_t> text(kBufferChars, L'\0');
  if (field == ShortcutField::kPath) {
    // SLGP_UNCPRIORITY asks for the UNC form where there is one. Any result other than S_OK
    // (S_FALSE included), or an empty path, gives nothing.
    if (link->GetPath(text.data(), static_cast<int>(text.size()), nullptr, SLGP_UNCPRIORITY) !=
            S_OK ||
        text[0] == L'\0') {
      return std::nullopt;
    }
  } else if (FAILED(link->GetArguments(text.data(), static_cast<int>(text.size())))) {
    return std::nullopt;
  }
  return FromBuffer(text);
}

// A null out is refused, empty bytes succeed and leave out alone, and sizes beyond ULONG's range
// are refused before any array is made. Out is cleared and given the array only after the copy, so
// every failure leaves it as it was.
bool MakePostData(std::string_view bytes, VARIANT* out) {
  if (!out) return false;
  if (bytes.empty()) return true;
  if (!std::in_range<ULONG>(bytes.size())) return false;
  base::win::ScopedSafeArray array(
      ::SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(bytes.size())));
  if (!array) return false;
  void* data = nullptr;
  if (FAILED(::SafeArrayAccessData(array.Get(), &data))) return false;
  std::memcpy(data, bytes.data(), bytes.size());
  ::SafeArrayUnaccessData(array.Get());
  ::VariantClear(out);
  V_VT(out) = VT_ARRAY | VT_UI1;
  // Release hands the array to the VARIANT, whose owner frees it with VariantClear.
  V_ARRAY(out) = array.Release();
  return true;
}

// Parses the path into an item-ID list and reads three attributes from it. A folder that is not
// also a stream goes as the bytes of its item-ID list. A file-system item goes as a "file:" URL
// made from its parsing name. Anything else is refused.
ShellTarget MakeShellTarget(std::wstring_view path, VARIANT* out) {
  if (!out) return ShellTarget::kUnknown;
  CShellFolder shell;
  const ScopedItemIdList item = shell.ParseName(path);
  if (!item.Get()) return ShellTarget::kUnknown;
  const SFGAOF attributes =
      shell.Attributes(item.Get(), SFGAO_FOLDER | SFGAO_FILESYSTEM | SFGAO_STREAM);
  const bool folder = (attributes & SFGAO_FOLDER) && !(attributes & SFGAO_STREAM);
  if (folder) {
    const std::size_t size = PidlSize(item.Get());
    base::win::ScopedSafeArray array(::SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(size)));
    void* data = nullptr;
    if (!array || FAILED(::SafeArrayAccessData(array.Get(), &data))) return ShellTarget::kRefused;
    std::memcpy(data, item.Get(), size);
    ::SafeArrayUnaccessData(array.Get());
    ::VariantClear(out);
    V_VT(out) = VT_ARRAY | VT_UI1;
    V_ARRAY(out) = array.Release();
    return ShellTarget::kItemIds;
  }
  if (!(attributes & SFGAO_FILESYSTEM)) return ShellTarget::kRefused;
  const std::wstring file = shell.GetParsingName(item.Get());
  std::vector<wchar_t> url(kBufferChars, L'\0');
  DWORD size = static_cast<DWORD>(url.size());
  // An empty parsing name or a failed conversion refuses the item.
  if (file.empty() || FAILED(::UrlCreateFromPathW(file.c_str(), url.data(), &size, 0))) {
    return ShellTarget::kRefused;
  }
  const std::wstring address = FromBuffer(url);
  // The BSTR is made before out is cleared, so a failed allocation leaves out unchanged.
  BSTR text = ::SysAllocStringLen(address.data(), static_cast<UINT>(address.size()));
  if (!text) return ShellTarget::kRefused;
  ::VariantClear(out);
  V_VT(out) = VT_BSTR;
  V_BSTR(out) = text;
  return ShellTarget::kFileUrl;
}

}  // namespace shortcut
