// A set of component changes for GURL::ReplaceComponents: each component is kept, set to a new
// text, or cleared.
#ifndef TESSEL_URL_REPLACEMENTS_H_
#define TESSEL_URL_REPLACEMENTS_H_

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace url {

// Holds one Slot per Part, indexed by the Part's value. Each setter overwrites its slot, so the
// last call for a part wins, and every setter returns *this so calls chain.
class Replacements {
 public:
  // The enumerator order is the index into slots_, whose eight entries match the eight parts.
  enum class Part : std::size_t {
    kScheme,
    kUsername,
    kPassword,
    kHost,
    kPort,
    kPath,
    kQuery,
    kRef
  };

  Replacements& SetSchemeStr(std::string_view s) { return Set(Part::kScheme, s); }
  Replacements& SetUsernameStr(std::string_view s) { return Set(Part::kUsername, s); }
  Replacements& SetPasswordStr(std::string_view s) { return Set(Part::kPassword, s); }
  Replacements& SetHostStr(std::string_view s) { return Set(Part::kHost, s); }
  Replacements& SetPortStr(std::string_view s) { return Set(Part::kPort, s); }
  Replacements& SetPathStr(std::string_view s) { return Set(Part::kPath, s); }
  Replacements& SetQueryStr(std::string_view s) { return Set(Part::kQuery, s); }
  Replacements& SetRefStr(std::string_view s) { return Set(Part::kRef, s); }

  // There is no clear for the scheme: it can only be kept or set. Setting an empty string records
  // kSet with an empty value, which is a different action from kClear.
  Replacements& ClearUsername() { return Clear(Part::kUsername); }
  Replacements& ClearPassword() { return Clear(Part::kPassword); }
  Replacements& ClearHost() { return Clear(Part::kHost); }
  Replacements& ClearPort() { return Clear(Part::kPort); }
  Replacements& ClearPath() { return Clear(Part::kPath); }
  Replacements& ClearQuery() { return Clear(Part::kQuery); }
  Replacements& ClearRef() { return Clear(Part::kRef); }

  enum class Action : unsigned char { kKeep, kSet, kClear };
  [[nodiscard]] Action action(Part part) const noexcept { return slots_[Index(part)].action; }
  // The value is empty unless the action is kSet. The reference stays valid only until that part
  // is set or cleared again.
  [[nodiscard]] const std::string& value(Part part) const noexcept {
    return slots_[Index(part)].value;
  }

 private:
  struct Slot {
    Action action = Action::kKeep;
    std::string value;
  };
  static constexpr std::size_t Index(Part part) noexcept { return static_cast<std::size_t>(part); }
  Replacements& Set(Part part, std::string_view s) {
    // The text is copied, so s need not outlive the call.
    slots_[Index(part)] = Slot{Action::kSet, std::string(s)};
    return *this;
  }
  Replacements& Clear(Part part) {
    slots_[Index(part)] = Slot{Action::kClear, {}};
    return *this;
  }

  // Default slots are all kKeep, so a fresh object changes nothing.
  std::array<Slot, 8> slots_;
};

}  // namespace url

#endif  // TESSEL_URL_REPLACEMENTS_H_
