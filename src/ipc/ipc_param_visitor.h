// IPC::ParamVisitor: receives the values of decoded message parameters, one call per scalar and a
// Begin/End pair around every record and list, in wire order. Used to render any catalogue message
// as text (see messages/json_param_writer.h) without knowing its types.
//
// Names: a record's fields carry their field names; list elements and a message's top-level
// parameters carry an empty name.
#ifndef TESSEL_IPC_IPC_PARAM_VISITOR_H_
#define TESSEL_IPC_IPC_PARAM_VISITOR_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace IPC {

class ParamVisitor {
 public:
  virtual ~ParamVisitor() = default;

  virtual void OnBool(std::string_view name, bool value) = 0;
  // Every integer width (int32, uint32, int64 and enumerations).
  virtual void OnInt(std::string_view name, std::int64_t value) = 0;
  virtual void OnDouble(std::string_view name, double value) = 0;
  // 8-bit text, URLs included.
  virtual void OnString(std::string_view name, std::string_view value) = 0;
  // UTF-16 text, paths included.
  virtual void OnWString(std::string_view name, std::u16string_view value) = 0;
  virtual void OnBytes(std::string_view name, std::span<const std::uint8_t> value) = 0;

  virtual void BeginRecord(std::string_view name) = 0;
  virtual void EndRecord() = 0;
  virtual void BeginList(std::string_view name, std::size_t size) = 0;
  virtual void EndList() = 0;
};

}  // namespace IPC

#endif  // TESSEL_IPC_IPC_PARAM_VISITOR_H_
