/*
 * Helpers the tests share: server addresses and request logs taken from environment variables,
 * text forms of recorded browser events, and queries on a StandinChannel for a control's id and
 * its log entries. The port comes from TESSEL_HTTP_PORT and the request log, read line by line,
 * from TESSEL_HTTP_LOG.
 */
#include "test_util.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "com_ptr.h"
#include "text.h"

namespace standin::test {
namespace {

// Values of MAX_PATH characters or more, like unset ones, give an empty string.
std::string Environment(const char* name) {
  wchar_t value[MAX_PATH];
  const DWORD length = ::GetEnvironmentVariableW(FromUtf8(name).c_str(), value, MAX_PATH);
  return length > 0 && length < MAX_PATH ? ToUtf8(std::wstring_view(value, length)) : "";
}

// Takes the text after "key": " up to the next quote; a missing key gives empty, a missing closing
// quote the rest of the line. Only that exact spacing is found.
std::string JsonString(const std::string& line, const std::string& key) {
  const std::string marker = "\"" + key + "\": \"";
  const size_t at = line.find(marker);
  if (at == std::string::npos) return {};
  const size_t start = at + marker.size();
  return line.substr(start, line.find('"', start) - start);
}

std::string Relative(const std::wstring& url) {
  std::string text = ToUtf8(url);
  const std::string base = ToUtf8(ServerUrl(L""));
  for (size_t at; (at = text.find(base)) != std::string::npos;) text.erase(at, base.size());
  return text;
}

}  // namespace

std::wstring ServerUrl(std::wstring_view path) {
  return L"http://127.0.0.1:" + FromUtf8(Environment("TESSEL_HTTP_PORT")) + std::wstring(path);
}

std::vector<std::string> ServerRequestLines() {
  std::vector<std::string> lines;
  // The log path is a Unix path; Wine maps it under Z:.
  std::string path = Environment("TESSEL_HTTP_LOG");
  if (path.empty()) return lines;
  // So "/tmp/log" is opened as "Z:/tmp/log"; a file that cannot be opened gives no lines.
  if (path.front() == '/') path = "Z:" + path;
  std::ifstream file(path);
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> ServerRequests() {
  std::vector<std::string> requests;
  for (const std::string& line : ServerRequestLines()) {
    // A line with method GET and path /a gives "GET /a"; missing keys give empty parts.
    requests.push_back(JsonString(line, "method") + " " + JsonString(line, "path"));
  }
  return requests;
}

std::string Describe(const RecordedEvent& e, IUnknown* top) {
  std::string text = e.name;
  // " top" when the frame is the same COM object as top, " frame" for any other frame, " ?" with
  // none.
  const auto where = [&] {
    if (!e.frame) return std::string(" ?");
    return e.frame.As<IUnknown>().Get() == top ? std::string(" top") : std::string(" frame");
  };
  switch (e.id) {
    case 250:
    case 252:
    case 259:
      return text + where() + " " + Relative(e.url);
    case 271:
      return text + where() + " " + Relative(e.url) + " " + std::to_string(e.number);
    case 113:
      return text + " " + Relative(e.text);
    case 105:
      return text + " " + std::to_string(e.number) + " " + (e.enable ? "1" : "0");
    case 269:
      return text + " " + std::to_string(e.number);
    case 273: {
      char flags[16];
      // The number is shown in hex, so 16 becomes 0x10.
      std::snprintf(flags, sizeof flags, "0x%lx", static_cast<unsigned long>(e.number));
      return text + " " + Relative(e.url) + " " + flags;
    }
    default:
      return text;
  }
}

// Finds the list line containing embedding=<hwnd in lowercase hex> followed by a tab and reads the
// control id from the number at the start of that line; 0 when the call fails or no line matches.
int ChannelControlId(StandinChannel& channel, HWND embedding) {
  const std::optional<ChannelReply> reply = channel.Call({"list"});
  if (!reply || !reply->ok) return 0;
  char hex[32];
  std::snprintf(hex, sizeof hex, "embedding=%llx",
                static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(embedding)));
  std::istringstream lines(reply->payload);
  for (std::string line; std::getline(lines, line);) {
    if (line.find(std::string(hex) + "\t") != std::string::npos) return std::stoi(line);
  }
  return 0;
}

std::vector<LogEntry> LogEntries(StandinChannel& channel, uint64_t from, int control,
                                 const std::string& kind, const std::string& name) {
  std::vector<LogEntry> out;
  for (LogEntry& entry : channel.ReadLog(from)) {
    if (entry.control == control && entry.kind == kind && entry.name == name) {
      out.push_back(std::move(entry));
    }
  }
  return out;
}

// Output follows the order of events; an id listed twice adds its events twice.
std::vector<std::string> Described(const std::vector<RecordedEvent>& events,
                                   std::initializer_list<DISPID> ids, IUnknown* top) {
  std::vector<std::string> out;
  for (const RecordedEvent& e : events) {
    for (DISPID id : ids) {
      if (e.id == id) out.push_back(Describe(e, top));
    }
  }
  return out;
}

}  // namespace standin::test
