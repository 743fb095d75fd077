// IPC::JsonParamWriter: renders visited parameter values as JSON text. Records become objects
// keyed by field name, lists and a message's parameters become arrays. 8-bit text is shown byte for
// byte (bytes above 0x7F as \u00XX), UTF-16 text unit for unit (non-ASCII as \uXXXX), so that no
// input is lost or made invalid; byte items show their size and up to 64 bytes in hex; doubles that
// JSON cannot hold show as the strings "nan", "inf" and "-inf".
#ifndef TESSEL_IPC_JSON_PARAM_WRITER_H_
#define TESSEL_IPC_JSON_PARAM_WRITER_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ipc/ipc_param_visitor.h"

namespace IPC {

class JsonParamWriter final : public ParamVisitor {
 public:
  // Appends to *out, which must outlive the writer.
  explicit JsonParamWriter(std::string* out) noexcept : out_(out) {}

  void OnBool(std::string_view name, bool value) override;
  void OnInt(std::string_view name, std::int64_t value) override;
  void OnDouble(std::string_view name, double value) override;
  void OnString(std::string_view name, std::string_view value) override;
  void OnWString(std::string_view name, std::u16string_view value) override;
  void OnBytes(std::string_view name, std::span<const std::uint8_t> value) override;
  void BeginRecord(std::string_view name) override;
  void EndRecord() override;
  void BeginList(std::string_view name, std::size_t size) override;
  void EndList() override;

  // Appends value as a quoted JSON string, escaped as described above.
  static void AppendQuoted(std::string* out, std::string_view value);
  static void AppendQuoted(std::string* out, std::u16string_view value);

 private:
  // Writes the separator and, inside an object, the key of the next value.
  void BeginValue(std::string_view name);

  struct Level {
    bool object = false;
    bool first = true;
  };

  std::string* out_;
  std::vector<Level> levels_;
};

}  // namespace IPC

#endif  // TESSEL_IPC_JSON_PARAM_WRITER_H_
