// TraceWriter: the session's trace, one JSON object a line, in the order things happened:
//
//   {"t_ms":812.455,"dir":"in","name":"ViewHostMsg_GetProfilePath","type":"0x200ff",
//    "routing":-2,"flags":"0x26","id":0,"params":[]}
//   {"t_ms":812.731,"dir":"out","name":"ViewHostMsg_GetProfilePath","type":"0x200ff",
//    "routing":-2,"flags":"0xa","id":0,"reply":true,"params":["C:\\...\\profile"]}
//   {"t_ms":2012.5,"event":"host_exit","code":0}
//
// "dir" is "in" for what the host sent and "out" for what the simulator sent. Messages are decoded
// with the message catalogue; a message of an unknown type, or whose parameters do not read, also
// carries its whole wire form in "raw" (hex). Times are milliseconds since the session began.
#ifndef TESSEL_TOOLS_BROWSER_SIM_TRACE_WRITER_H_
#define TESSEL_TOOLS_BROWSER_SIM_TRACE_WRITER_H_

#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <string>
#include <string_view>
#include <variant>

#include "ipc/ipc_message.h"

namespace browser_sim {

enum class Direction { kIn, kOut };

// One key and value of an event line.
struct TraceField {
  std::string_view key;
  std::variant<std::int64_t, double, bool, std::string> value;
};

class TraceWriter {
 public:
  // Writes to *out, which must outlive the writer; every line is flushed.
  explicit TraceWriter(std::ostream* out) noexcept : out_(out) {}

  void WriteMessage(double t_ms, Direction direction, const IPC::Message& message);
  void WriteEvent(double t_ms, std::string_view event, std::initializer_list<TraceField> fields);

  // Lowercase hex of bytes.
  [[nodiscard]] static std::string Hex(std::string_view bytes);

 private:
  void Begin(std::string* line, double t_ms);
  void Finish(std::string line);

  std::ostream* out_;
};

}  // namespace browser_sim

#endif  // TESSEL_TOOLS_BROWSER_SIM_TRACE_WRITER_H_
