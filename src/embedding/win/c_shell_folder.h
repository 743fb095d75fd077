// CShellFolder: the shell namespace seen from the desktop folder, for turning shell paths into
// item-ID lists and shortcut items into their targets. A short-lived local of the routine that
// needs it; used on a thread with COM initialised.
#ifndef TESSEL_EMBEDDING_WIN_C_SHELL_FOLDER_H_
#define TESSEL_EMBEDDING_WIN_C_SHELL_FOLDER_H_

#include <windows.h>
// After windows.h, which they need.
#include <shlobj.h>
#include <shobjidl.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "base/win/com_ptr.h"
#include "base/win/scoped_co_task_memory.h"

// An item-ID list allocated by the shell (its allocator is the COM task allocator).
using ScopedItemIdList = base::win::ScopedCoTaskMemory<PIDLIST_ABSOLUTE>;

class CShellFolder {
 public:
  // Longest path or address written out (the control's own limit), without the terminator.
  static constexpr std::size_t kMaxChars = 2083;

  CShellFolder() = default;
  CShellFolder(const CShellFolder&) = delete;
  CShellFolder& operator=(const CShellFolder&) = delete;

  // The item-ID list the desktop folder parses text into; empty for empty text or a failure.
  [[nodiscard]] ScopedItemIdList ParseName(std::wstring_view text);
  // The item's attributes among mask (GetAttributesOf on its parent folder); 0 on failure.
  [[nodiscard]] SFGAOF Attributes(PCIDLIST_ABSOLUTE item, SFGAOF mask);
  [[nodiscard]] bool IsLink(PCIDLIST_ABSOLUTE item) { return Attributes(item, SFGAO_LINK) != 0; }
  // The target of a shortcut item: its file-system path, else the parsing name of the item it
  // points to; empty when it has neither.
  [[nodiscard]] std::wstring ResolveLinkTarget(PCIDLIST_ABSOLUTE item);
  // The item's parsing name (a path, or "::{...}" for a virtual folder); empty on failure.
  [[nodiscard]] std::wstring GetParsingName(PCIDLIST_ABSOLUTE item);
  // The folder that holds the item and the item's last part, which points into item.
  [[nodiscard]] bool BindToParent(PCIDLIST_ABSOLUTE item, base::win::ComPtr<IShellFolder>& parent,
                                  PCUITEMID_CHILD& last);

 private:
  [[nodiscard]] IShellFolder* Desktop();

  base::win::ComPtr<IShellFolder> desktop_;
};

// Byte count of an item-ID list with its closing 16-bit zero (2 for an empty list, 0 for null).
[[nodiscard]] std::size_t PidlSize(PCIDLIST_ABSOLUTE item) noexcept;

#endif  // TESSEL_EMBEDDING_WIN_C_SHELL_FOLDER_H_
