// Records: structs whose wire form is their fields written one after the other. A record lists
// its fields, in wire order, from a static member function:
//
//   struct FindOptions {
//     bool forward = false;
//     ...
//     static constexpr auto Fields() {
//       return std::tuple(IPC::Field("forward", &FindOptions::forward), ...);
//     }
//   };
//
// The generic ParamTraits of ipc_message_utils.h write, read (stopping at the first failing field)
// and visit every such record from that list; nothing else is written per record.
#ifndef TESSEL_IPC_IPC_RECORD_H_
#define TESSEL_IPC_IPC_RECORD_H_

#include <string_view>

namespace IPC {

template <class Record, class T>
struct Field {
  using RecordType = Record;
  using ValueType = T;

  constexpr Field(std::string_view field_name, T Record::*field_member) noexcept
      : name(field_name), member(field_member) {}

  std::string_view name;
  T Record::*member;
};

template <class T>
concept WireRecord = requires {
  T::Fields();
};

}  // namespace IPC

#endif  // TESSEL_IPC_IPC_RECORD_H_
