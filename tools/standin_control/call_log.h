// The process-wide log of everything the host did with the stand-in control and everything the
// control did in return. Tests read it through the test channel; when the environment variable
// TESSEL_STANDIN_LOG names a file, every entry is also appended there as it happens.
#ifndef TESSEL_TOOLS_STANDIN_CONTROL_CALL_LOG_H_
#define TESSEL_TOOLS_STANDIN_CONTROL_CALL_LOG_H_

#include <windows.h>

#include <concepts>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "channel/log_line.h"

namespace standin {

// The fields of one entry, built in a chain: LogFields().Add("url", url).Add("flags", 1).
class LogFields {
 public:
  LogFields& Add(std::string_view key, std::string_view value);
  LogFields& Add(std::string_view key, std::wstring_view value);
  LogFields& Add(std::string_view key, const wchar_t* value);
  template <std::integral T>
  requires(!std::same_as<T, bool>) LogFields& Add(std::string_view key, T value) {
    return AddNumber(key, static_cast<long long>(value));
  }
  LogFields& AddHex(std::string_view key, unsigned long value);  // "0x%08lX", for HRESULTs
  LogFields& AddBool(std::string_view key, bool value);
  [[nodiscard]] std::vector<std::pair<std::string, std::string>> Take() {
    return std::move(fields_);
  }

 private:
  LogFields& AddNumber(std::string_view key, long long value);
  std::vector<std::pair<std::string, std::string>> fields_;
};

class CallLog {
 public:
  static CallLog& Get();

  // Appends an entry and returns its sequence number.
  uint64_t Add(int control, std::string_view kind, std::string_view name, LogFields fields = {});
  // The entries with a sequence number of at least from, as text lines. Empty when the log goes
  // to a file (TESSEL_STANDIN_LOG): the file is the log then.
  [[nodiscard]] std::vector<std::string> LinesFrom(uint64_t from) const;
  [[nodiscard]] bool in_file() const;
  [[nodiscard]] uint64_t LastSeq() const;

 private:
  CallLog();
  mutable std::mutex lock_;
  std::vector<std::string> lines_;  // only while the log has no file
  uint64_t count_ = 0;
  std::wstring file_;
};

// Shorthands.
inline uint64_t LogCall(int control, std::string_view name, LogFields fields = {}) {
  return CallLog::Get().Add(control, "call", name, std::move(fields));
}
inline uint64_t LogSite(int control, std::string_view name, LogFields fields = {}) {
  return CallLog::Get().Add(control, "site", name, std::move(fields));
}
inline uint64_t LogNote(int control, std::string_view name, LogFields fields = {}) {
  return CallLog::Get().Add(control, "note", name, std::move(fields));
}

}  // namespace standin

#endif  // TESSEL_TOOLS_STANDIN_CONTROL_CALL_LOG_H_
