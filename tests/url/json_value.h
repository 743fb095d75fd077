// A small JSON reader for the URL test vectors. Strings keep their UTF-16 code units as JSON
// escapes give them, lone surrogates included.
#ifndef TESSEL_TESTS_URL_JSON_VALUE_H_
#define TESSEL_TESTS_URL_JSON_VALUE_H_

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace url_test {

class JsonValue {
 public:
  enum class Kind { kNull, kBool, kNumber, kString, kArray, kObject };

  // Parses a whole document; nullopt when it is not valid JSON.
  [[nodiscard]] static std::optional<JsonValue> Parse(std::string_view text);

  [[nodiscard]] Kind kind() const noexcept { return kind_; }
  [[nodiscard]] bool is_null() const noexcept { return kind_ == Kind::kNull; }
  [[nodiscard]] bool is_string() const noexcept { return kind_ == Kind::kString; }
  [[nodiscard]] bool is_object() const noexcept { return kind_ == Kind::kObject; }
  [[nodiscard]] bool boolean() const noexcept { return bool_; }
  [[nodiscard]] const std::u16string& string() const noexcept { return string_; }
  [[nodiscard]] const std::vector<JsonValue>& array() const noexcept { return array_; }
  // The member's value, or nullptr when the object has no such member.
  [[nodiscard]] const JsonValue* Find(std::string_view key) const noexcept;

 private:
  friend class JsonParser;
  Kind kind_ = Kind::kNull;
  bool bool_ = false;
  double number_ = 0;
  std::u16string string_;
  std::vector<JsonValue> array_;
  std::vector<std::pair<std::string, JsonValue>> members_;
};

}  // namespace url_test

#endif  // TESSEL_TESTS_URL_JSON_VALUE_H_
