// Page commands run for the hosting window: mailing the page, deleting a file this process made
// (now, or at the next restart when it is in use), and reading text from the clipboard.
#ifndef TESSEL_EMBEDDING_WIN_PAGE_COMMANDS_H_
#define TESSEL_EMBEDDING_WIN_PAGE_COMMANDS_H_

#include <exdisp.h>
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "embedding/page_mail.h"

namespace embedding {

// Sends the control's page as an attachment through Simple MAPI (mapi32.dll from the system
// folder): a page from a local file attaches that file; any other page is saved into a new
// temporary ".html" file that starts with a BASE element naming the page's folder, deleted again
// once the mail program returns. Waits at most 1000 ms for the mail program: one still open counts
// as handed over. Control thread.
[[nodiscard]] MailOutcome MailPageAsAttachment(IWebBrowser2* browser);

// The same for a page address and its document (IPersistFile and IHTMLDocument2; null or a
// document that cannot be saved gives an attachment with the BASE element only).
[[nodiscard]] MailOutcome MailPageAt(const std::wstring& location, IUnknown* document);

// Writes a web page's attachment: a new file in the temporary folder (a name of its own, so that
// two mails never share one), holding a BASE element that names the page's folder and then the
// page as the document saves itself. Returns its path, empty when no file could be made. Used by
// MailPageAt; exposed for tests.
[[nodiscard]] std::wstring WriteMailAttachment(const std::wstring& location, IUnknown* document);

// Opens the mail program's new-mail window through the shell with the page address as the body
// of a "mailto:" address; `open` (ShellExecuteW "open" by default) gets that address.
using MailtoOpener = bool (*)(const std::wstring& mailto);
bool OfferPageByMailto(const std::wstring& location, MailtoOpener open = nullptr);

enum class FileRemoval : std::int32_t {
  kDeleted = 0,
  kFailed = 1,
  kScheduled = 2,  // in use: the system deletes it at the next restart
};

// Notes a file this process created, so that DeleteFileOrSchedule may remove it. Any thread.
void RecordCreatedFile(const std::wstring& path);

// Deletes a file noted by RecordCreatedFile, or when it is in use has it deleted at the next
// restart. A path that was not noted is refused (kFailed) and left alone. Any thread.
[[nodiscard]] FileRemoval DeleteFileOrSchedule(const std::wstring& path);

// The clipboard's Unicode text, at most 2083 characters, read no further than the clipboard
// block's size and up to its first NUL; false when the clipboard holds no Unicode text or cannot be
// opened.
[[nodiscard]] bool ReadClipboardText(std::wstring& text);

// The Unicode text of a global memory block another program filled: at most max_chars units, read
// no further than the block's size (GlobalSize) and up to its first NUL. Used by
// ReadClipboardText; exposed for tests.
[[nodiscard]] std::wstring ReadTextBlock(HANDLE block, std::size_t max_chars);

}  // namespace embedding

#endif  // TESSEL_EMBEDDING_WIN_PAGE_COMMANDS_H_
