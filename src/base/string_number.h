// Text-to-integer conversion of numeric command-line switches.
#ifndef TESSEL_BASE_STRING_NUMBER_H_
#define TESSEL_BASE_STRING_NUMBER_H_

#include <string_view>

namespace base {

// The standard base-10 conversion (as atoi): leading white space, an optional sign, then digits up
// to the first non-digit. Text without digits gives 0. Values beyond the int range give INT_MAX or
// INT_MIN, as the Windows runtime's atoi does, instead of undefined behaviour.
[[nodiscard]] int ParseLeadingInt(std::string_view text) noexcept;

}  // namespace base

#endif  // TESSEL_BASE_STRING_NUMBER_H_
