/*
 * Builds and records log entries. LogFields collects key and value pairs as strings: wide text
 * becomes lossy UTF-8, numbers become decimal, hex values use 0x%08lX and booleans become 1 or 0.
 * The single CallLog gives each entry the next sequence number under its mutex. It then keeps the
 * formatted line in memory, or appends it, with a performance-counter stamp, to the file named at
 * construction. LinesFrom reads back only the in-memory lines.
 */
#include "call_log.h"

#include <cstdio>

#include "base/win/scoped_handle.h"
#include "base/win/text_conversion.h"
#include "text.h"

namespace standin {

using base::win::ScopedFileHandle;
using base::win::ToUtf8Lossy;

LogFields& LogFields::Add(std::string_view key, std::string_view value) {
  fields_.emplace_back(std::string(key), std::string(value));
  return *this;
}

LogFields& LogFields::Add(std::string_view key, std::wstring_view value) {
  return Add(key, std::string_view(ToUtf8Lossy(value)));
}

LogFields& LogFields::Add(std::string_view key, const wchar_t* value) {
  return Add(key, std::wstring_view(value ? value : L""));
}

LogFields& LogFields::AddNumber(std::string_view key, long long value) {
  return Add(key, std::string_view(std::to_string(value)));
}

LogFields& LogFields::AddHex(std::string_view key, unsigned long value) {
  char text[16];
  // For example, 0x1F becomes "0x0000001F". A 32-bit unsigned long needs at most 10 characters
  // plus the terminator, which fits in 16.
  std::snprintf(text, sizeof text, "0x%08lX", value);
  return Add(key, std::string_view(text));
}

LogFields& LogFields::AddBool(std::string_view key, bool value) {
  return Add(key, std::string_view(value ? "1" : "0"));
}

CallLog& CallLog::Get() {
  static CallLog* log = new CallLog();  // lives to the end of the process, used by all threads
  return *log;
}

CallLog::CallLog() {
  wchar_t path[MAX_PATH];
  // The call returns 0 when the variable is unset, and the required size when it does not fit.
  // Only a length from 1 to MAX_PATH-1 is a complete path; otherwise the log stays in memory.
  const DWORD length = ::GetEnvironmentVariableW(L"TESSEL_STANDIN_LOG", path, MAX_PATH);
  if (length > 0 && length < MAX_PATH) file_.assign(path, length);
}

uint64_t CallLog::Add(int control, std::string_view kind, std::string_view name, LogFields fields) {
  LogEntry entry;
  entry.control = control;
  entry.kind = kind;
  entry.name = name;
  entry.fields = fields.Take();
  // The fields are moved in before the lock is taken. Numbering and formatting happen under the
  // lock, so sequence numbers follow the order of lines_ and of the file.
  std::lock_guard guard(lock_);
  entry.seq = ++count_;
  std::string line = FormatLogLine(entry);
  if (file_.empty()) {
    // Each entry is pushed while no file is set, so lines_[seq-1] holds entry seq.
    lines_.push_back(std::move(line));
    return entry.seq;
  }
  // Written to the file only: a run of hundreds of views keeps no log in memory.
  const ScopedFileHandle file(::CreateFileW(file_.c_str(), FILE_APPEND_DATA,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  // If the file cannot be opened, the entry is dropped but its sequence number is still used up.
  if (file) {
    // The file's lines also carry the performance counter, so that another process of the
    // prefix (the browser simulator) can time entries on its own clock.
    LARGE_INTEGER now;
    ::QueryPerformanceCounter(&now);
    // Only file lines get the qpc field and a newline; in-memory lines have neither.
    line += "\tqpc=" + std::to_string(now.QuadPart) + "\n";
    DWORD written = 0;
    ::WriteFile(file.Get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  }
  return entry.seq;
}

std::vector<std::string> CallLog::LinesFrom(uint64_t from) const {
  std::lock_guard guard(lock_);
  std::vector<std::string> out;
  // A from of 0 is read as 1. For example, from=3 with 5 lines returns entries 3 to 5, and a from
  // past the end returns nothing.
  for (uint64_t seq = from == 0 ? 1 : from; seq <= lines_.size(); ++seq) {
    out.push_back(lines_[seq - 1]);
  }
  return out;
}

bool CallLog::in_file() const {
  std::lock_guard guard(lock_);
  return !file_.empty();
}

uint64_t CallLog::LastSeq() const {
  std::lock_guard guard(lock_);
  return count_;
}

}  // namespace standin
