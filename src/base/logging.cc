/*
 * Builds log records and sends each one to the backend installed with SetLogBackend. Without an
 * emit function, records of severity ERROR and above go to standard error instead. A LogMessage
 * collects text in its stream and does all its output in the destructor. It saves the thread's
 * last-error value through the backend when constructed, emits the record, stops the process on
 * FATAL, and restores the saved value last, so the statement leaves that value unchanged. The
 * backend is a plain file-level copy that is read without locking.
 */
#include "base/logging.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace base {
namespace {

LogBackend g_backend;

LogTime LocalTimeNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
#if defined(_WIN32)
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  // tm_mon counts from 0, so 1 is added to fit LogTime's 1-12 range.
  return LogTime{local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}

void AppendTwoDigits(std::string& out, int value) {
  // Only the last two decimal digits are written: 7 becomes "07" and 123 becomes "23".
  out.push_back(static_cast<char>('0' + (value / 10) % 10));
  out.push_back(static_cast<char>('0' + value % 10));
}

}  // namespace

std::string_view LogSeverityName(LogSeverity severity) noexcept {
  switch (severity) {
    case LOG_INFO:
      return "INFO";
    case LOG_WARNING:
      return "WARNING";
    case LOG_ERROR:
      return "ERROR";
    case LOG_ERROR_REPORT:
      return "ERROR_REPORT";
    case LOG_FATAL:
      return "FATAL";
  }
  // Reached only for a value outside the enumerators, which the int-based enum can still hold.
  return "UNKNOWN";
}

std::string_view LogFileBaseName(std::string_view path) noexcept {
  // Windows paths use backslashes; the cross compiler records forward slashes.
  const size_t last = path.find_last_of("\\/");
  return last == std::string_view::npos ? path : path.substr(last + 1);
}

std::string FormatLogRecord(const LogTime& time, LogSeverity severity, std::string_view file,
                            int line, std::string_view message) {
  std::string out;
  out.reserve(32 + file.size() + message.size());
  out.push_back('[');
  AppendTwoDigits(out, time.month);
  AppendTwoDigits(out, time.day);
  out.push_back('/');
  AppendTwoDigits(out, time.hour);
  AppendTwoDigits(out, time.minute);
  AppendTwoDigits(out, time.second);
  out.push_back(':');
  out.append(LogSeverityName(severity));
  out.push_back(':');
  out.append(file);
  out.push_back('(');
  out.append(std::to_string(line));
  out.append(")] ");
  out.append(message);
  out.push_back('\n');
  return out;
}

void SetLogBackend(const LogBackend& backend) noexcept { g_backend = backend; }

LogMessage::LogMessage(LogSeverity severity, SourceLocation where)
    : severity_(severity), where_(where) {
  if (g_backend.save_error) saved_error_ = g_backend.save_error();
}

LogMessage::~LogMessage() {
  const std::string message = stream_.str();
  const std::string_view file = LogFileBaseName(where_.file_name());
  const int line = static_cast<int>(where_.line());
  if (g_backend.emit) {
    g_backend.emit(severity_, file, line, message);
  } else if (severity_ >= LOG_ERROR) {
    const std::string record = FormatLogRecord(LocalTimeNow(), severity_, file, line, message);
    std::fwrite(record.data(), 1, record.size(), stderr);
    std::fflush(stderr);
  }
  // The abort covers a fatal hook that is null or returns. restore_error is never reached on this
  // path.
  if (severity_ == LOG_FATAL) {
    if (g_backend.fatal) g_backend.fatal();
    std::abort();
  }
  if (g_backend.restore_error) g_backend.restore_error(saved_error_);
}

}  // namespace base
