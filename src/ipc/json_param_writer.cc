/*
 * Renders visited values as JSON. Each On* call first calls BeginValue, which writes the comma
 * and, inside an object, the key. BeginRecord and BeginList push a Level onto levels_ and the End
 * calls pop it, so separators always follow the innermost open container. Text goes through
 * AppendUnit, which escapes JSON specials and every unit outside printable ASCII.
 */
#include "ipc/json_param_writer.h"

#include <charconv>
#include <cmath>

namespace IPC {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";
// OnBytes shows at most this many bytes, that is 128 hex digits, followed by "..." when more
// remain.
constexpr std::size_t kMaxHexBytes = 64;

void AppendUnicodeEscape(std::string* out, unsigned unit) {
  out->append("\\u");
  for (int shift = 12; shift >= 0; shift -= 4) out->push_back(kHexDigits[(unit >> shift) & 0xF]);
}

// Appends one character of text, escaped where JSON needs it or where it is not printable ASCII.
void AppendUnit(std::string* out, unsigned unit) {
  switch (unit) {
    case '"':
      out->append("\\\"");
      return;
    case '\\':
      out->append("\\\\");
      return;
    case '\n':
      out->append("\\n");
      return;
    case '\r':
      out->append("\\r");
      return;
    case '\t':
      out->append("\\t");
      return;
    default:
      break;
  }
  if (unit < 0x20 || unit >= 0x7F) {
    AppendUnicodeEscape(out, unit);
  } else {
    out->push_back(static_cast<char>(unit));
  }
}

}  // namespace

void JsonParamWriter::AppendQuoted(std::string* out, std::string_view value) {
  out->push_back('"');
  for (char c : value) AppendUnit(out, static_cast<unsigned char>(c));
  out->push_back('"');
}

void JsonParamWriter::AppendQuoted(std::string* out, std::u16string_view value) {
  out->push_back('"');
  for (char16_t c : value) AppendUnit(out, c);
  out->push_back('"');
}

void JsonParamWriter::BeginValue(std::string_view name) {
  // Outside every level, as for a value visited before any Begin call, no comma and no key are
  // written.
  if (levels_.empty()) return;
  Level& level = levels_.back();
  // The first value in a container clears first, so each later value in the same container is
  // preceded by a comma.
  if (!level.first) out_->push_back(',');
  level.first = false;
  if (level.object) {
    AppendQuoted(out_, name);
    out_->push_back(':');
  }
}

void JsonParamWriter::OnBool(std::string_view name, bool value) {
  BeginValue(name);
  out_->append(value ? "true" : "false");
}

void JsonParamWriter::OnInt(std::string_view name, std::int64_t value) {
  BeginValue(name);
  out_->append(std::to_string(value));
}

void JsonParamWriter::OnDouble(std::string_view name, double value) {
  BeginValue(name);
  if (std::isnan(value)) {
    out_->append("\"nan\"");
  } else if (std::isinf(value)) {
    out_->append(value > 0 ? "\"inf\"" : "\"-inf\"");
  } else {
    char buffer[32];
    // Without a precision argument, to_chars writes the shortest text that reads back to the same
    // double; every finite double fits in 32 characters.
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    out_->append(buffer, result.ptr);
  }
}

void JsonParamWriter::OnString(std::string_view name, std::string_view value) {
  BeginValue(name);
  AppendQuoted(out_, value);
}

void JsonParamWriter::OnWString(std::string_view name, std::u16string_view value) {
  BeginValue(name);
  AppendQuoted(out_, value);
}

void JsonParamWriter::OnBytes(std::string_view name, std::span<const std::uint8_t> value) {
  BeginValue(name);
  out_->append("{\"size\":");
  out_->append(std::to_string(value.size()));
  out_->append(",\"hex\":\"");
  // For 100 bytes this writes size 100, the first 64 bytes as 128 hex digits, then "...".
  const std::size_t shown = value.size() < kMaxHexBytes ? value.size() : kMaxHexBytes;
  for (std::size_t i = 0; i < shown; ++i) {
    out_->push_back(kHexDigits[value[i] >> 4]);
    out_->push_back(kHexDigits[value[i] & 0xF]);
  }
  if (shown < value.size()) out_->append("...");
  out_->append("\"}");
}

void JsonParamWriter::BeginRecord(std::string_view name) {
  BeginValue(name);
  out_->push_back('{');
  levels_.push_back({.object = true});
}

void JsonParamWriter::EndRecord() {
  // An unmatched End pops nothing, but the closing brace is still written.
  if (!levels_.empty()) levels_.pop_back();
  out_->push_back('}');
}

// The size is not needed, because the closing bracket comes from EndList.
void JsonParamWriter::BeginList(std::string_view name, std::size_t /*size*/) {
  BeginValue(name);
  out_->push_back('[');
  levels_.push_back({.object = false});
}

void JsonParamWriter::EndList() {
  if (!levels_.empty()) levels_.pop_back();
  out_->push_back(']');
}

}  // namespace IPC
