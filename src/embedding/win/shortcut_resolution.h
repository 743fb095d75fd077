// Turning what a user drops or types into something the control can open: shortcut files
// (".lnk") into their targets, Internet shortcut files (".url") into the address they store,
// shell paths into item-ID lists, and post data into the byte array Navigate2 takes.
//
// A shortcut's target and a stored address are whatever the file says: callers open them as
// addresses (never run them) and give them no more trust than a link on a page.
//
// All of these run on a thread with COM initialised (a control thread).
#ifndef TESSEL_EMBEDDING_WIN_SHORTCUT_RESOLUTION_H_
#define TESSEL_EMBEDDING_WIN_SHORTCUT_RESOLUTION_H_

#include <windows.h>
// After windows.h, which it needs.
#include <oaidl.h>

#include <optional>
#include <string>
#include <string_view>

namespace shortcut {

// The local file path that input names: input itself when it is an absolute path (drive or UNC),
// the path of a "file:" URL; nothing for any other URL or a relative path.
[[nodiscard]] std::optional<std::wstring> FilePathOf(std::wstring_view input);

// What input is to be navigated to: the target of a ".lnk" file (for a shortcut to iexplore.exe,
// its arguments when it has any), the "URL" of a ".url" file's InternetShortcut section, else
// input unchanged; without surrounding white space, at most 2083 characters. Only files are
// resolved: an http address ending in ".lnk" passes unchanged. Empty when a shortcut file gives
// nothing.
[[nodiscard]] std::wstring ResolveShortcut(std::wstring_view input);

enum class ShortcutField { kPath, kArguments };
// The path (non-empty) or the arguments of the shortcut file at path; nothing when the file does
// not load or (for the path) the target has no file-system path.
[[nodiscard]] std::optional<std::wstring> GetShortcutTarget(std::wstring_view path,
                                                            ShortcutField field);

// The post data the control sends: VT_ARRAY|VT_UI1 holding exactly the bytes (no terminator).
// Empty data leaves out unchanged. False when the array could not be made.
[[nodiscard]] bool MakePostData(std::string_view bytes, VARIANT* out);

enum class ShellTarget {
  kItemIds,  // a folder (or virtual folder): out holds its item-ID list as VT_ARRAY|VT_UI1
  kFileUrl,  // a file: out holds its "file:" URL as VT_BSTR, opened as a document or download
  kRefused,  // an item that is neither: opening it would run it; out unchanged
  kUnknown,  // the shell does not know the path; out unchanged
};
// How the control is to open a shell path that is not a URL. Navigating the control to a file's
// item-ID list lets the shell invoke the file (run a program); files go as addresses instead.
[[nodiscard]] ShellTarget MakeShellTarget(std::wstring_view path, VARIANT* out);

}  // namespace shortcut

#endif  // TESSEL_EMBEDDING_WIN_SHORTCUT_RESOLUTION_H_
