/*
 * Turns a message name and the words of a scenario step into a serialized IPC message.
 * BuildBrowserMessage looks the name up among the control messages first and then among the routed
 * messages, and BuildFrom hands the first type whose kName matches to Build<M>. Build fills a
 * default-constructed parameter tuple through FillParams. FillParams reads each word with the
 * ParseValue overload for its parameter's type or, when the message's only parameter is a record,
 * through SetFields and the record's Fields() descriptors. The filled tuple is then written whole,
 * or with cut_after only up to the named record field. The error string and the known flag pass
 * through every helper, so the caller can tell an unknown name from a value that does not read.
 */
#include "tools/browser_sim/message_builder.h"

#include <charconv>
#include <tuple>
#include <type_traits>

#include "ipc/ipc_message_utils.h"
#include "ipc/messages/view_messages.h"
#include "tools/browser_sim/message_fields.h"

namespace browser_sim {
namespace {

// A leading "0x" switches to base 16, for example "0x1F" gives 31. The whole text must be
// consumed, so "12a" fails. A value outside T's range also fails, because from_chars reports an
// error for it.
template <class T>
std::optional<T> ReadInteger(std::string_view text) {
  int base = 10;
  if (text.starts_with("0x")) {
    base = 16;
    text.remove_prefix(2);
  }
  T value{};
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  // The emptiness test comes after the prefix is removed, so a bare "0x" is rejected as well as an
  // empty text.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Only these four spellings are accepted; "True" or "yes" fails, and *out keeps its previous
// value.
bool ParseValue(std::string_view text, bool* out) {
  if (text == "true" || text == "1") {
    *out = true;
  } else if (text == "false" || text == "0") {
    *out = false;
  } else {
    return false;
  }
  return true;
}

// bool is excluded so that bool parameters go to the overload above and accept the words true and
// false.
template <class T>
requires(std::is_integral_v<T> && !std::is_same_v<T, bool>) bool ParseValue(std::string_view text,
                                                                            T* out) {
  const std::optional<T> value = ReadInteger<T>(text);
  // *out is written only when the whole text reads, so a failed value leaves the parameter at its
  // default.
  if (value) *out = *value;
  return value.has_value();
}

// An enum is spelled as the number of its underlying type. The cast does not check that the number
// names one of the enumerators.
template <class T>
requires std::is_enum_v<T>
bool ParseValue(std::string_view text, T* out) {
  std::underlying_type_t<T> value{};
  if (!ParseValue(text, &value)) return false;
  *out = static_cast<T>(value);
  return true;
}

bool ParseValue(std::string_view text, std::string* out) {
  *out = std::string(text);
  return true;
}

// Wide text is given in UTF-8 and widened by FromUtf8. Like the std::string overload, this never
// fails.
bool ParseValue(std::string_view text, std::u16string* out) {
  *out = FromUtf8(text);
  return true;
}

// Any text is accepted. Whether the resulting GURL is valid is not checked here.
bool ParseValue(std::string_view text, GURL* out) {
  *out = GURL(text);
  return true;
}

// The text is split at the first 'x' and each side is read as an int, so "800x600" gives width 800
// and height 600. A text without an 'x' fails.
bool ParseValue(std::string_view text, gfx::Size* out) {
  const std::size_t x = text.find('x');
  int width = 0;
  int height = 0;
  if (x == std::string_view::npos || !ParseValue(text.substr(0, x), &width) ||
      !ParseValue(text.substr(x + 1), &height)) {
    return false;
  }
  *out = gfx::Size(width, height);
  return true;
}

bool ParseValue(std::string_view text, gfx::Rect* out) {
  const std::size_t first = text.find(',');
  // When there is no first comma, second is set to npos too, so the single test below covers both.
  // For "10,20,300x200", first is 2 and second is 5, which gives x "10", y "20" and size
  // "300x200".
  const std::size_t second = first == std::string_view::npos ? first : text.find(',', first + 1);
  int x = 0;
  int y = 0;
  gfx::Size size;
  if (second == std::string_view::npos || !ParseValue(text.substr(0, first), &x) ||
      !ParseValue(text.substr(first + 1, second - first - 1), &y) ||
      !ParseValue(text.substr(second + 1), &size)) {
    return false;
  }
  *out = gfx::Rect(x, y, size.width(), size.height());
  return true;
}

bool ParseValue(std::string_view text, IPC::DataBlob* out) {
  // The bytes are copied into the blob only after the whole hex text has decoded, so a bad digit
  // leaves the blob unchanged.
  const std::optional<std::string> bytes = DecodeHex(text);
  if (!bytes) return false;
  out->bytes.assign(bytes->begin(), bytes->end());
  return true;
}

// A type is spellable when some ParseValue overload above takes it. Other types, such as lists or
// nested records, make FillParams and SetFields report an error instead of failing to compile.
template <class T>
concept Spellable = requires(std::string_view text, T* out) {
  { ParseValue(text, out) } -> std::same_as<bool>;
};

// FIELD=VALUE into a record's plain fields.
template <IPC::WireRecord R>
bool SetFields(const std::vector<std::string>& values, R* record, std::string* error) {
  // Each assignment is split at its first '=', so a value may itself contain '=': "title=a=b" sets
  // title to "a=b".
  for (const std::string& assignment : values) {
    const std::size_t eq = assignment.find('=');
    if (eq == std::string::npos) {
      *error = "expected FIELD=VALUE, not " + assignment;
      return false;
    }
    const std::string_view field_name = std::string_view(assignment).substr(0, eq);
    const std::string_view value = std::string_view(assignment).substr(eq + 1);
    // found and read are kept apart so the error can say whether the field name is unknown or its
    // value did not read.
    bool found = false;
    bool read = false;
    // The fold visits every field descriptor in Fields() order. The first one whose name matches
    // is the only one parsed; all later lambdas return at once.
    std::apply(
        [&](const auto&... field) {
          (
              [&] {
                if (found || field.name != field_name) return;
                found = true;
                using V = typename std::remove_cvref_t<decltype(field)>::ValueType;
                // For a field type that is not spellable, read stays false, which reports the
                // field as not a plain value.
                if constexpr (Spellable<V>) read = ParseValue(value, &(record->*field.member));
              }(),
              ...);
        },
        R::Fields());
    // Fields that are not named keep the values of the default-constructed record.
    if (!found || !read) {
      *error = found ? "the value of " + std::string(field_name) +
                           " does not read, or the field "
                           "is not a plain value"
                     : "the record has no field " + std::string(field_name);
      return false;
    }
  }
  return true;
}

template <class Tuple>
bool FillParams(const std::vector<std::string>& values, Tuple* params, std::string* error) {
  constexpr std::size_t kCount = std::tuple_size_v<Tuple>;
  // A message whose single parameter is a record takes FIELD=VALUE words. The positional path
  // below is still compiled for it but is never reached.
  if constexpr (kCount == 1) {
    using Only = std::tuple_element_t<0, Tuple>;
    if constexpr (IPC::WireRecord<Only>) {
      return SetFields(values, &std::get<0>(*params), error);
    }
  }
  // Too many values fail. Too few values leave the trailing parameters at their defaults.
  if (values.size() > kCount) {
    *error = "the message takes " + std::to_string(kCount) + " value(s)";
    return false;
  }
  bool ok = true;
  std::size_t index = 0;
  std::apply(
      [&](auto&... param) {
        (
            [&] {
              // index advances for every parameter, even after a failure, so i always equals the
              // parameter's position. Once ok is false, later parameters are skipped and the first
              // error is kept.
              const std::size_t i = index++;
              if (!ok || i >= values.size()) return;
              using V = std::remove_cvref_t<decltype(param)>;
              if constexpr (Spellable<V>) {
                ok = ParseValue(values[i], &param);
                if (!ok) *error = "value " + std::to_string(i + 1) + " does not read: " + values[i];
              } else {
                // This is reached only when a value was given at this position. An unspellable
                // parameter that is left out keeps its default without an error.
                ok = false;
                *error = "value " + std::to_string(i + 1) +
                         " has a type a step cannot spell; use \"send message\"";
              }
            }(),
            ...);
      },
      *params);
  return ok;
}

// A compile-time test, true only for a tuple holding one wire record. Build uses it so that
// WriteRecordUpTo is instantiated only where it applies.
template <class Tuple>
constexpr bool kIsOneRecord = false;
template <class T>
constexpr bool kIsOneRecord<std::tuple<T>> = IPC::WireRecord<T>;

// Writes a record's fields up to and including the one named cut_after; false when there is none.
template <IPC::WireRecord R>
bool WriteRecordUpTo(IPC::Message* message, const R& record, std::string_view cut_after) {
  // Fields are written in Fields() order, and writing stops after the one named cut_after. When no
  // field has that name, every field is written and false is returned, and Build then discards the
  // message.
  bool written = false;
  std::apply(
      [&](const auto&... field) {
        (
            [&] {
              if (written) return;
              IPC::WriteParam(message, record.*field.member);
              written = field.name == cut_after;
            }(),
            ...);
      },
      R::Fields());
  return written;
}

template <class M>
std::unique_ptr<IPC::Message> Build(std::int32_t routing_id, const std::vector<std::string>& values,
                                    std::string_view cut_after, std::string* error) {
  // The tuple is default-constructed, so any parameter that FillParams leaves alone is sent with
  // its type's default.
  typename M::Param params;
  if (!FillParams(values, &params, error)) return nullptr;
  auto message = std::make_unique<IPC::Message>(routing_id, M::ID);
  // Without a cut, every parameter is serialized in order, as the message type itself would write
  // them.
  if (cut_after.empty()) {
    std::apply([&](const auto&... param) { IPC::WriteParams(message.get(), param...); }, params);
    return message;
  }
  if constexpr (kIsOneRecord<typename M::Param>) {
    if (WriteRecordUpTo(message.get(), std::get<0>(params), cut_after)) return message;
    *error = "the record has no field " + std::string(cut_after);
  } else {
    *error = "\"cut after\" needs a message whose parameter is a record";
  }
  return nullptr;
}

template <class... Ms>
std::unique_ptr<IPC::Message> BuildFrom(IPC::MessageList<Ms...>, std::string_view name,
                                        std::int32_t routing_id,
                                        const std::vector<std::string>& values,
                                        std::string_view cut_after, std::string* error,
                                        bool* known) {
  std::unique_ptr<IPC::Message> message;
  ((!*known && Ms::kName == name
        ? (*known = true, message = Build<Ms>(routing_id, values, cut_after, error), true)
        : false),
   ...);
  return message;
}

// Returns the value of one hex digit in either case, and -1 for any other character.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<std::string> DecodeHex(std::string_view hex) {
  std::string bytes;
  // high holds the pending first digit of a byte, or -1 when none is pending. For example, "0a ff"
  // gives bytes 0x0a and 0xff, while "0 a" fails because the space splits a byte.
  int high = -1;
  for (const char c : hex) {
    if (c == ' ' || c == '\t') {
      if (high >= 0) return std::nullopt;  // a byte split by white space
      continue;
    }
    const int digit = HexDigit(c);
    if (digit < 0) return std::nullopt;
    if (high < 0) {
      high = digit;
    } else {
      bytes.push_back(static_cast<char>(high * 16 + digit));
      high = -1;
    }
  }
  // An odd number of digits leaves a half byte and fails. An empty or all-space input gives an
  // empty string, not nothing.
  if (high >= 0) return std::nullopt;
  return bytes;
}

std::unique_ptr<IPC::Message> BuildBrowserMessage(std::string_view name, std::int32_t routing_id,
                                                  const std::vector<std::string>& values,
                                                  std::string_view cut_after, std::string* error) {
  // The control list is searched first, so a name found there is never looked up among the routed
  // messages. *error is set only when neither list knows the name, or when Build failed.
  bool known = false;
  std::unique_ptr<IPC::Message> message =
      BuildFrom(IPC::ViewControlMessages{}, name, routing_id, values, cut_after, error, &known);
  if (!known) {
    message =
        BuildFrom(IPC::ViewRoutedMessages{}, name, routing_id, values, cut_after, error, &known);
  }
  if (!known) *error = "no browser message is named " + std::string(name);
  return message;
}

}  // namespace browser_sim
