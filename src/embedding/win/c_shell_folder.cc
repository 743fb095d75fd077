/*
 * Turns display names into absolute item ID lists and back through the desktop folder, which
 * Desktop creates once and caches. Attributes and link targets are read from an item's parent
 * folder and last child ID, found by BindToParent; any failure yields 0 or an empty string.
 * PidlSize measures an item ID list by walking its entries.
 */
#include "embedding/win/c_shell_folder.h"

#include <shlwapi.h>

#include <cstdint>
#include <cstring>
#include <vector>

ScopedItemIdList CShellFolder::ParseName(std::wstring_view text) {
  IShellFolder* const desktop = Desktop();
  if (text.empty() || !desktop) return ScopedItemIdList();
  std::wstring name(text);  // ParseDisplayName wants a writable, terminated string
  PIDLIST_RELATIVE item = nullptr;
  if (FAILED(desktop->ParseDisplayName(nullptr, nullptr, name.data(), nullptr, &item, nullptr))) {
    return ScopedItemIdList();
  }
  return ScopedItemIdList(reinterpret_cast<PIDLIST_ABSOLUTE>(item));
}

SFGAOF CShellFolder::Attributes(PCIDLIST_ABSOLUTE item, SFGAOF mask) {
  base::win::ComPtr<IShellFolder> parent;
  PCUITEMID_CHILD last = nullptr;
  if (!BindToParent(item, parent, last)) return 0;
  SFGAOF attributes = mask;
  // GetAttributesOf takes the mask in and may set bits outside it, so the result is masked again;
  // a failure reads as no attributes.
  if (FAILED(parent->GetAttributesOf(1, &last, &attributes))) return 0;
  return attributes & mask;
}

std::wstring CShellFolder::ResolveLinkTarget(PCIDLIST_ABSOLUTE item) {
  base::win::ComPtr<IShellFolder> parent;
  PCUITEMID_CHILD last = nullptr;
  if (!BindToParent(item, parent, last)) return {};
  base::win::ComPtr<IShellLinkW> link;
  if (FAILED(parent->GetUIObjectOf(nullptr, 1, &last, IID_IShellLinkW, nullptr, link.PutVoid())) ||
      !link) {
    return {};
  }
  // No window: the shell must not ask the user where a moved target went.
  static_cast<void>(link->Resolve(nullptr, SLR_NO_UI));
  std::vector<wchar_t> path(kMaxChars + 1, L'\0');
  // GetPath returns S_FALSE when the link has no file-system path, so only S_OK with a non-empty
  // path counts; otherwise the target's ID list gives its parsing name.
  if (link->GetPath(path.data(), static_cast<int>(path.size()), nullptr, SLGP_UNCPRIORITY) ==
          S_OK &&
      path[0] != L'\0') {
    return std::wstring(path.data());
  }
  PIDLIST_ABSOLUTE target = nullptr;
  if (FAILED(link->GetIDList(&target))) return {};
  const ScopedItemIdList owned(target);
  return owned.Get() ? GetParsingName(owned.Get()) : std::wstring();
}

std::wstring CShellFolder::GetParsingName(PCIDLIST_ABSOLUTE item) {
  IShellFolder* const desktop = Desktop();
  if (!item || !desktop) return {};
  STRRET name{};
  if (FAILED(desktop->GetDisplayNameOf(item, SHGDN_FORPARSING, &name))) return {};
  std::vector<wchar_t> text(kMaxChars + 1, L'\0');
  // StrRetToBufW frees what the STRRET owns.
  if (FAILED(::StrRetToBufW(&name, item, text.data(), static_cast<UINT>(text.size())))) return {};
  return std::wstring(text.data());
}

bool CShellFolder::BindToParent(PCIDLIST_ABSOLUTE item, base::win::ComPtr<IShellFolder>& parent,
                                PCUITEMID_CHILD& last) {
  if (!item) return false;
  return SUCCEEDED(::SHBindToParent(item, IID_IShellFolder, parent.PutVoid(), &last)) && parent &&
         last;
}

IShellFolder* CShellFolder::Desktop() {
  if (!desktop_) static_cast<void>(::SHGetDesktopFolder(desktop_.Put()));
  return desktop_.Get();
}

std::size_t PidlSize(PCIDLIST_ABSOLUTE item) noexcept {
  if (!item) return 0;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(item);
  std::size_t size = 0;
  for (;;) {
    std::uint16_t count = 0;
    std::memcpy(&count, bytes + size, sizeof(count));
    // Each entry begins with a two-byte count that includes itself; a zero count ends the list and
    // is counted too. Entries of 14 and 20 bytes give 14 + 20 + 2 = 36.
    if (count == 0) return size + sizeof(count);
    size += count;
  }
}
