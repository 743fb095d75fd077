/*
 * Carries out the hosting window's page commands. Mailing a page builds a MailJob: either the
 * local file behind a "file:" address, or a new temporary attachment that WriteMailAttachment
 * writes. The job goes to a thread of its own, which calls MAPISendDocuments, deletes a temporary
 * file afterwards and returns the MailOutcome as its exit code; the caller waits only briefly for
 * that code. One process-wide set of case-folded paths, guarded by a critical section, holds the
 * files RecordCreatedFile noted, and DeleteFileOrSchedule removes only those. Clipboard reading
 * copies a bounded amount of text from the clipboard's block.
 */
#include "embedding/win/page_commands.h"

#include <mshtml.h>
#include <shellapi.h>
#include <shlwapi.h>
#include <windows.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cwchar>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "base/win/com_ptr.h"
#include "base/win/critical_section.h"
#include "base/win/scoped_bstr.h"
#include "base/win/scoped_handle.h"
#include "base/win/scoped_module.h"
#include "base/win/scoped_stg_medium.h"
#include "base/win/system_library.h"
#include "base/win/text_conversion.h"
#include "base/win/wide.h"

namespace embedding {
namespace {

// Leaves room for the NUL in a MAX_PATH buffer, so a path may have at most 259 characters.
constexpr std::size_t kMaxPathChars = MAX_PATH - 1;
// How long StartMailThread waits before it reports a mail program that is still open as
// kHandedOver.
constexpr DWORD kMailWaitMs = 1000;
// The most UTF-16 units ReadClipboardText returns.
constexpr std::size_t kMaxClipboardChars = 2083;
// The name the mail shows for a temporary attachment, whatever that file is called on disk.
constexpr wchar_t kAttachmentName[] = L"VarlowenMail.html";

// The mail job handed to the mail thread, which owns it.
struct MailJob {
  std::wstring path;          // the file to attach
  std::wstring display_name;  // the name the mail shows for it
  bool local_file = false;    // the user's own file: never deleted
};

using SendDocumentsFunction = ULONG(WINAPI*)(ULONG_PTR, LPSTR, LPSTR, LPSTR, ULONG);

// MAPISendDocuments takes narrow strings, so both strings are converted to the ANSI code page. The
// path must convert exactly (kFail), because a replaced character would name another file; the
// display name may lose characters. A missing mapi32.dll or a missing export gives kUnavailable
// rather than kFailed.
MailOutcome SendDocuments(const MailJob& job) {
  auto path = base::win::WideToCodePage(CP_ACP, job.path, base::win::BadText::kFail);
  auto name = base::win::WideToCodePage(CP_ACP, job.display_name, base::win::BadText::kReplace);
  if (!path || !name) return MailOutcome::kFailed;
  const base::win::ScopedModule mapi = base::win::LoadSystemLibrary(L"mapi32.dll");
  if (!mapi) return MailOutcome::kUnavailable;
  const auto send = reinterpret_cast<SendDocumentsFunction>(
      reinterpret_cast<void*>(::GetProcAddress(mapi.Get(), "MAPISendDocuments")));
  if (!send) return MailOutcome::kUnavailable;
  // A writable array, because the function takes a non-const LPSTR. The ';' separates the names in
  // the path list, which holds a single file here.
  char delimiter[] = ";";
  // An exception thrown from the mail program's code becomes kFailed and does not unwind through
  // the thread entry.
  try {
    return ClassifySendDocumentsResult(send(0, delimiter, path->data(), name->data(), 0));
  } catch (...) {
    return MailOutcome::kFailed;
  }
}

// Thread entry. It owns the job from its first line, so the job is freed on every path. A
// temporary attachment is deleted only after the send returns, because the mail program may read
// it until then. The MailOutcome becomes the thread's exit code.
DWORD WINAPI MailThread(void* parameter) {
  const std::unique_ptr<MailJob> job(static_cast<MailJob*>(parameter));
  const MailOutcome outcome = SendDocuments(*job);
  if (!job->local_file) ::DeleteFileW(job->path.c_str());
  return static_cast<DWORD>(outcome);
}

// Runs the mail job on a thread of its own and waits for it a short while.
MailOutcome StartMailThread(std::unique_ptr<MailJob> job) {
  const base::win::ScopedHandle thread(
      ::CreateThread(nullptr, 0, &MailThread, job.get(), 0, nullptr));
  // When no thread starts, this function still owns the job. The temporary file is removed here,
  // while a local file stays.
  if (!thread) {
    if (!job->local_file) ::DeleteFileW(job->path.c_str());
    return MailOutcome::kFailed;
  }
  static_cast<void>(job.release());  // the thread's first act takes it
  // A timeout or a failed wait leaves the thread running with the job. Closing the handle does not
  // stop the thread, and it still deletes its file when the mail program returns.
  if (::WaitForSingleObject(thread.Get(), kMailWaitMs) != WAIT_OBJECT_0) {
    return MailOutcome::kHandedOver;
  }
  DWORD code = 0;
  // Here the thread has ended, so its exit code is the MailOutcome that MailThread returned.
  if (!::GetExitCodeThread(thread.Get(), &code)) return MailOutcome::kFailed;
  return static_cast<MailOutcome>(code);
}

// GetTempPathW returns the length without the NUL, or the size it needs when the buffer is too
// small; zero and any value not below the buffer size are both failures. The path ends in a
// backslash, so CreateUniqueFile can append a name directly.
std::wstring TempDirectory() {
  std::array<wchar_t, MAX_PATH + 1> buffer{};
  const DWORD length = ::GetTempPathW(static_cast<DWORD>(buffer.size()), buffer.data());
  if (length == 0 || length >= buffer.size()) return {};
  return std::wstring(buffer.data(), length);
}

// A new file in `directory` named prefix, a number and suffix, never one that is already there
// (so two mails in flight cannot write into each other's files). Empty when none could be made
// or the name would not fit a path of 259 characters.
std::wstring CreateUniqueFile(const std::wstring& directory, const wchar_t* prefix,
                              const wchar_t* suffix) {
  // Mixing the tick count with the thread id gives two threads that start at the same tick
  // different starting numbers. Each attempt then tries the next number, 64 attempts at most. For
  // example, 0x2f with prefix "VarlowenMail" gives "VarlowenMail0000002f.html".
  unsigned number = ::GetTickCount() ^ (::GetCurrentThreadId() << 16);
  for (int attempt = 0; attempt < 64; ++attempt, ++number) {
    std::array<wchar_t, 16> digits{};
    // %08x always prints eight hex digits for a 32-bit value, so the 16-unit buffer always fits.
    std::swprintf(digits.data(), digits.size(), L"%08x", number);
    std::wstring path = directory + prefix + digits.data() + suffix;
    // The digits are always eight, so every attempt has the same length: if one is too long, all
    // are.
    if (path.size() > kMaxPathChars) return {};
    // CREATE_NEW fails when the name exists, and that is what makes the name this caller's own.
    // The handle closes at once, leaving an empty file to be written later.
    const base::win::ScopedFileHandle file(::CreateFileW(
        path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file) return path;
    // Any other error, such as no access or a missing folder, would repeat for every number, so it
    // ends the search.
    if (::GetLastError() != ERROR_FILE_EXISTS) return {};
  }
  return {};
}

struct FileCloser {
  void operator()(FILE* file) const noexcept { std::fclose(file); }
};
using ScopedFile = std::unique_ptr<FILE, FileCloser>;

}  // namespace

// Uses two files: the attachment it returns, and a scratch ".htm0" file that the document saves
// itself into. The scratch file is copied in after the BASE line and then removed. Without a
// scratch file or a document, the attachment holds only the BASE line.
std::wstring WriteMailAttachment(const std::wstring& location, IUnknown* document) {
  const std::wstring directory = TempDirectory();
  if (directory.empty()) return {};
  std::wstring attachment = CreateUniqueFile(directory, L"VarlowenMail", L".html");
  if (attachment.empty()) return {};
  const std::wstring page = CreateUniqueFile(directory, L"VarlowenMail", L".htm0");

  if (!page.empty() && document) {
    const base::win::ComPtr<IUnknown> unknown(document);
    // The save happens only when the object is an HTML document that can also persist itself. Its
    // result is not checked: whatever the scratch file holds gets copied.
    const auto html = unknown.As<IHTMLDocument2>();
    const auto persist = unknown.As<IPersistFile>();
    // FALSE means the document does not adopt the scratch file as its current file.
    if (html && persist) static_cast<void>(persist->Save(page.c_str(), FALSE));
  }

  // Keeps everything up to and including the last '/': "ab/cd/page.html" gives "ab/cd/". With no
  // '/', rfind returns npos, npos + 1 wraps to 0, and the base is empty.
  std::wstring base = location.substr(0, location.rfind(L'/') + 1);
  // A quote would end the attribute early: what follows would be markup of the page's choosing.
  for (std::size_t at = base.find(L'"'); at != std::wstring::npos; at = base.find(L'"', at)) {
    // Each quote becomes %22. The next search starts at the '%', so it moves past the replacement.
    base.replace(at, 1, L"%22");
  }
  // Characters the ANSI code page lacks are replaced; a failed conversion gives an empty base.
  const std::string base_ansi =
      base::win::WideToCodePage(CP_ACP, base, base::win::BadText::kReplace).value_or("");
  // Reopening the file for writing truncates the empty file that CreateUniqueFile left.
  if (const ScopedFile out{_wfopen(attachment.c_str(), L"wb")}) {
    // The BASE element comes first, so the saved page's relative links and images resolve against
    // the page's folder instead of the temporary folder.
    std::fprintf(out.get(), "<BASE HREF=\"%s\">\n", base_ansi.c_str());
    const ScopedFile in{page.empty() ? nullptr : _wfopen(page.c_str(), L"rb")};
    if (in) {
      std::array<char, 4096> chunk;
      // Copies in 4096-byte chunks until fread returns 0, at end of file or on error.
      for (std::size_t n; (n = std::fread(chunk.data(), 1, chunk.size(), in.get())) > 0;) {
        std::fwrite(chunk.data(), 1, n, out.get());
      }
    }
  }
  // The scratch copy is removed whether or not it was read. The attachment stays, for the mail
  // thread to delete.
  if (!page.empty()) ::DeleteFileW(page.c_str());
  return attachment;
}

namespace {

// ShellExecuteW reports success as a value above 32; values of 32 or less are error codes.
bool ShellOpen(const std::wstring& mailto) {
  const HINSTANCE opened =
      ::ShellExecuteW(nullptr, L"open", mailto.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  return reinterpret_cast<INT_PTR>(opened) > 32;
}

// Files this process created and may delete.
struct CreatedFiles {
  base::CriticalSection lock;
  std::set<std::wstring> paths;  // as given, compared without regard to case
};

// A function-local static, made on first use with thread-safe initialisation, so both
// RecordCreatedFile and DeleteFileOrSchedule share one set from any thread.
CreatedFiles& Created() {
  static CreatedFiles files;
  return files;
}

// Upper-cases the path with the system's case mapping, so "C:\A.TXT" and "c:\a.txt" become one
// key. An empty path is returned as it is.
std::wstring FoldCase(const std::wstring& path) {
  std::wstring folded = path;
  if (!folded.empty()) {
    ::CharUpperBuffW(folded.data(), static_cast<DWORD>(folded.size()));
  }
  return folded;
}

}  // namespace

// A "file:" address attaches the file itself; any other address goes through WriteMailAttachment.
// The match is case-sensitive and looks at the first five characters.
MailOutcome MailPageAt(const std::wstring& location, IUnknown* document) {
  auto job = std::make_unique<MailJob>();
  if (location.compare(0, 5, L"file:") == 0) {
    // The user's own file: its path from the URL (percent escapes decoded, a host kept as a UNC
    // name), attached as it is.
    std::array<wchar_t, MAX_PATH> path{};
    DWORD length = static_cast<DWORD>(path.size());
    if (FAILED(::PathCreateFromUrlW(location.c_str(), path.data(), &length, 0))) {
      return MailOutcome::kFailed;
    }
    job->path = path.data();
    job->local_file = true;
  } else {
    job->path = WriteMailAttachment(location, document);
    if (job->path.empty()) return MailOutcome::kFailed;
  }
  // A local file shows its name after the last backslash: "C:\docs\report.htm" shows "report.htm".
  // A path with no backslash gets an empty name. A temporary file always shows kAttachmentName.
  const std::size_t slash = job->path.rfind(L'\\');
  job->display_name = job->local_file
                          ? (slash == std::wstring::npos ? L"" : job->path.substr(slash + 1))
                          : kAttachmentName;
  // From here StartMailThread owns the job and its cleanup.
  return StartMailThread(std::move(job));
}

// A null browser or an empty location fails. A document not returned with exactly S_OK (S_FALSE
// included) is dropped, so a web page then gets an attachment with the BASE line only.
MailOutcome MailPageAsAttachment(IWebBrowser2* browser) {
  if (!browser) return MailOutcome::kFailed;
  base::win::ScopedBstr location;
  if (FAILED(browser->get_LocationURL(location.Put())) || location.View().empty()) {
    return MailOutcome::kFailed;
  }
  base::win::ComPtr<IDispatch> document;
  if (browser->get_Document(document.Put()) != S_OK) document = {};
  return MailPageAt(std::wstring(location.View()), document.Get());
}

// The address goes to PageMailtoUrl as UTF-16 and comes back as a wide string. A caller-supplied
// opener replaces the ShellExecuteW call.
bool OfferPageByMailto(const std::wstring& location, MailtoOpener open) {
  const std::wstring mailto = base::win::ToWide(PageMailtoUrl(base::win::AsU16(location)));
  return (open ? open : &ShellOpen)(mailto);
}

// Stores the case-folded path under the lock; recording one file twice leaves one entry.
void RecordCreatedFile(const std::wstring& path) {
  CreatedFiles& files = Created();
  std::lock_guard guard(files.lock);
  files.paths.insert(FoldCase(path));
}

// Membership is checked under the lock, but the file calls run without it, so a slow delete blocks
// no other thread. The entry is erased only after a delete or a schedule succeeds, so a failed
// attempt can be retried.
FileRemoval DeleteFileOrSchedule(const std::wstring& path) {
  const std::wstring key = FoldCase(path);
  CreatedFiles& files = Created();
  {
    std::lock_guard guard(files.lock);
    if (files.paths.count(key) == 0) return FileRemoval::kFailed;
  }
  FileRemoval result = FileRemoval::kFailed;
  if (::DeleteFileW(path.c_str())) {
    result = FileRemoval::kDeleted;
  } else {
    const DWORD error = ::GetLastError();
    // Only "in use" errors (access denied, sharing violation) are deferred. A missing file or a
    // bad path fails at once and stays recorded.
    if (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) {
      return FileRemoval::kFailed;
    }
    // Only a request the system took counts as scheduled.
    if (!::MoveFileExW(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT)) {
      return FileRemoval::kFailed;
    }
    result = FileRemoval::kScheduled;
  }
  // The lock is taken again only to drop the entry.
  std::lock_guard guard(files.lock);
  files.paths.erase(key);
  return result;
}

// The length is the smallest of three: the first NUL, the block's size in wchar_t units, and
// max_chars. A 10-byte block with no NUL gives 5 units; a block of 4000 units gives at most
// max_chars. A block that cannot be locked gives empty text.
std::wstring ReadTextBlock(HANDLE block, std::size_t max_chars) {
  const base::win::ScopedGlobalLock lock(block);
  if (!lock.data()) return {};
  const auto* chars = static_cast<const wchar_t*>(lock.data());
  return std::wstring(chars, ::wcsnlen(chars, std::min(lock.size() / sizeof(wchar_t), max_chars)));
}

bool ReadClipboardText(std::wstring& text) {
  // The format is checked before opening, so the clipboard is not opened when it holds no Unicode
  // text. OpenClipboard(nullptr) ties the clipboard to the current task, not to a window.
  if (!::IsClipboardFormatAvailable(CF_UNICODETEXT) || !::OpenClipboard(nullptr)) return false;
  const HANDLE data = ::GetClipboardData(CF_UNICODETEXT);
  // Another program put the block there: it need not end in NUL.
  if (data) text = ReadTextBlock(data, kMaxClipboardChars);
  ::CloseClipboard();
  // True whenever GetClipboardData gave a block, even when the text read from it is empty.
  return data != nullptr;
}

}  // namespace embedding
