// Dates in cookie attributes ("Expires=Wed, 21 Oct 2015 07:28:00 GMT"), read the lenient way
// browsers read them: the text is cut into tokens at delimiters, and the first token that looks
// like a time, a day of the month, a month name and a year supplies each part, in any order.
#ifndef TESSEL_TOOLS_BROWSER_SIM_COOKIE_DATE_H_
#define TESSEL_TOOLS_BROWSER_SIM_COOKIE_DATE_H_

#include <cstdint>
#include <optional>
#include <string_view>

namespace browser_sim {

// Seconds since 1970-01-01 00:00:00 UTC, or nothing when a part is missing or out of range (a
// day past the end of its month included). Two-digit years 70-99 mean 19xx, 00-69 mean 20xx;
// years before 1601 are refused.
[[nodiscard]] std::optional<std::int64_t> ParseCookieDate(std::string_view text);

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
[[nodiscard]] std::int64_t DaysFromCivil(std::int64_t year, int month, int day) noexcept;

}  // namespace browser_sim

#endif  // TESSEL_TOOLS_BROWSER_SIM_COOKIE_DATE_H_
