/*
 * Builds each trace line as one JSON object by hand. Begin opens it with the time, the write
 * methods append members, and Finish closes it, writes it and flushes it. WriteMessage splices in
 * the catalogue's description of a message and adds the raw bytes when its fields do not decode.
 * WriteEvent writes typed key and value pairs.
 */
#include "tools/browser_sim/trace_writer.h"

#include <cmath>
#include <cstdio>

#include "ipc/json_param_writer.h"
#include "ipc/messages/message_catalogue.h"
#include "tools/browser_sim/message_fields.h"

namespace browser_sim {

// Two digits per byte, high nibble first: bytes 0x0A and 0xFF give "0aff".
std::string TraceWriter::Hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    hex.push_back(kDigits[byte >> 4]);
    hex.push_back(kDigits[byte & 15]);
  }
  return hex;
}

void TraceWriter::Begin(std::string* line, double t_ms) {
  char time[48];
  std::snprintf(time, sizeof(time), "{\"t_ms\":%.3f", t_ms);
  line->append(time);
}

void TraceWriter::Finish(std::string line) {
  line.append("}\n");
  *out_ << line;
  // Flushing every line puts each finished line on the stream at once.
  out_->flush();
}

void TraceWriter::WriteMessage(double t_ms, Direction direction, const IPC::Message& message) {
  std::string line;
  Begin(&line, t_ms);
  line.append(direction == Direction::kIn ? ",\"dir\":\"in\"," : ",\"dir\":\"out\",");
  const std::string description = IPC::DescribeMessage(message);
  // The description is one JSON object: its members join the line's.
  line.append(description, 1, description.size() - 2);
  if (!DecodeFields(message).decoded) {
    line.append(",\"raw\":\"" + Hex(std::string_view(message.data(), message.size())) + "\"");
  }
  Finish(std::move(line));
}

void TraceWriter::WriteEvent(double t_ms, std::string_view event,
                             std::initializer_list<TraceField> fields) {
  std::string line;
  Begin(&line, t_ms);
  line.append(",\"event\":");
  IPC::JsonParamWriter::AppendQuoted(&line, event);
  for (const TraceField& field : fields) {
    line.push_back(',');
    IPC::JsonParamWriter::AppendQuoted(&line, field.key);
    line.push_back(':');
    if (const auto* number = std::get_if<std::int64_t>(&field.value)) {
      line.append(std::to_string(*number));
    } else if (const auto* real = std::get_if<double>(&field.value)) {
      char text[48];
      // JSON has no NaN or infinity, so a non-finite value is written as 0.000.
      std::snprintf(text, sizeof(text), "%.3f", std::isfinite(*real) ? *real : 0.0);
      line.append(text);
    } else if (const auto* flag = std::get_if<bool>(&field.value)) {
      line.append(*flag ? "true" : "false");
    } else {
      // The remaining alternative is the string, quoted the same way as the keys.
      IPC::JsonParamWriter::AppendQuoted(&line, std::get<std::string>(field.value));
    }
  }
  Finish(std::move(line));
}

}  // namespace browser_sim
