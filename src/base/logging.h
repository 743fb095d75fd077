// Diagnostic log records and the checks that stay active in release builds.
//
//   base::Log(base::LOG_WARNING) << "failed to create pipe: " << error;
//   base::Check(handle != nullptr, "handle_. ");
//
// A record is built in memory and emitted when the statement ends. Where it goes is decided by the
// platform layer through SetLogBackend: the Windows layer appends it to "debug.log" beside the
// executable; without a backend, records of severity ERROR and above go to standard error. A FATAL
// record stops the process after it has been written.
#ifndef TESSEL_BASE_LOGGING_H_
#define TESSEL_BASE_LOGGING_H_

#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

namespace base {

enum LogSeverity : int {
  LOG_INFO = 0,
  LOG_WARNING = 1,
  LOG_ERROR = 2,
  LOG_ERROR_REPORT = 3,
  LOG_FATAL = 4,
};

// "INFO", "WARNING", "ERROR", "ERROR_REPORT", "FATAL".
[[nodiscard]] std::string_view LogSeverityName(LogSeverity severity) noexcept;

// Local wall-clock time of a record, as the platform reports it.
struct LogTime {
  int month = 0;   // 1-12
  int day = 0;     // 1-31
  int hour = 0;    // 0-23
  int minute = 0;  // 0-59
  int second = 0;  // 0-59
};

// The source file's base name: the part after the last path separator.
[[nodiscard]] std::string_view LogFileBaseName(std::string_view path) noexcept;

// "[MMDD/hhmmss:SEVERITY:file.cc(123)] message\n".
[[nodiscard]] std::string FormatLogRecord(const LogTime& time, LogSeverity severity,
                                          std::string_view file, int line,
                                          std::string_view message);

// What the platform layer supplies. Every member may be null; the defaults are described above.
struct LogBackend {
  // Keep the calling thread's last-error value across a logging statement.
  std::uint32_t (*save_error)() noexcept = nullptr;
  void (*restore_error)(std::uint32_t error) noexcept = nullptr;
  // Write one finished record (file base name, line, message without the line feed).
  void (*emit)(LogSeverity severity, std::string_view file, int line,
               std::string_view message) noexcept = nullptr;
  // Stop the process after a FATAL record. Must not return.
  void (*fatal)() noexcept = nullptr;
};

// Installs the backend for the whole process. Call once at start-up, before other threads log.
void SetLogBackend(const LogBackend& backend) noexcept;

// Where a log statement or check is: file and line of the caller. (std::source_location needs a
// compiler builtin that clang 14, the fuzzing compiler here, does not have.)
class SourceLocation {
 public:
  [[nodiscard]] static constexpr SourceLocation current(const char* file = __builtin_FILE(),
                                                        int line = __builtin_LINE()) noexcept {
    return SourceLocation(file, line);
  }
  [[nodiscard]] constexpr const char* file_name() const noexcept { return file_; }
  [[nodiscard]] constexpr std::uint_least32_t line() const noexcept {
    return static_cast<std::uint_least32_t>(line_);
  }

 private:
  constexpr SourceLocation(const char* file, int line) noexcept : file_(file), line_(line) {}

  const char* file_;
  int line_;
};

// One log statement. Emits its record in the destructor.
class LogMessage {
 public:
  explicit LogMessage(LogSeverity severity, SourceLocation where = SourceLocation::current());
  LogMessage(const LogMessage&) = delete;
  LogMessage& operator=(const LogMessage&) = delete;
  ~LogMessage();

  template <class T>
  LogMessage& operator<<(const T& value) {
    stream_ << value;
    return *this;
  }
  std::ostream& stream() { return stream_; }

 private:
  LogSeverity severity_;
  SourceLocation where_;
  std::uint32_t saved_error_ = 0;
  std::ostringstream stream_;
};

// Starts a log statement: base::Log(base::LOG_ERROR) << "pipe error: " << code;
[[nodiscard]] inline LogMessage Log(LogSeverity severity,
                                    SourceLocation where = SourceLocation::current()) {
  return LogMessage(severity, where);
}

// Stops the process with a FATAL record "Check failed: <text>" when the condition is false.
inline void Check(bool condition, std::string_view text,
                  SourceLocation where = SourceLocation::current()) {
  if (!condition) LogMessage(LOG_FATAL, where) << "Check failed: " << text;
}

// As Check, for a failed comparison; appends " (<a> vs. <b>)".
template <class A, class B>
void CheckEq(const A& a, const B& b, std::string_view text,
             SourceLocation where = SourceLocation::current()) {
  if (!(a == b))
    LogMessage(LOG_FATAL, where) << "Check failed: " << text << " (" << a << " vs. " << b << ")";
}

template <class A, class B>
void CheckNe(const A& a, const B& b, std::string_view text,
             SourceLocation where = SourceLocation::current()) {
  if (!(a != b))
    LogMessage(LOG_FATAL, where) << "Check failed: " << text << " (" << a << " vs. " << b << ")";
}

}  // namespace base

#endif  // TESSEL_BASE_LOGGING_H_
