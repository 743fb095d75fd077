/*
 * Parses cookie date text into seconds since the Unix epoch. The text is cut at delimiter
 * characters into tokens, and each token is offered in turn to the time, day, month and year
 * readers until one of the still-empty slots accepts it. After all four slots are filled,
 * two-digit years are widened, the parts are range-checked, and DaysFromCivil turns the date into
 * a day count.
 */
#include "tools/browser_sim/cookie_date.h"

#include <array>
#include <cstddef>
#include <string>

namespace browser_sim {
namespace {

// Delimiters are tab, space through '/', ';' through '@', '[' through '`' and '{' through '~';
// digits, letters and ':' are not, so "07:28:00" stays one token.
bool IsDelimiter(unsigned char c) noexcept {
  return c == 0x09 || (c >= 0x20 && c <= 0x2F) || (c >= 0x3B && c <= 0x40) ||
         (c >= 0x5B && c <= 0x60) || (c >= 0x7B && c <= 0x7E);
}

bool IsDigit(char c) noexcept { return c >= '0' && c <= '9'; }

// Reads 1 to max_digits digits at text[*pos]; the number or nothing.
std::optional<int> ReadDigits(std::string_view text, std::size_t* pos, std::size_t min_digits,
                              std::size_t max_digits) {
  std::size_t end = *pos;
  int value = 0;
  // Reads at most max_digits digits and then refuses if another digit follows: "2015" read for a
  // day (at most 2) stops at "20", sees '5' and fails, leaving the token for the year.
  while (end < text.size() && IsDigit(text[end]) && end - *pos < max_digits) {
    value = value * 10 + (text[end] - '0');
    ++end;
  }
  if (end - *pos < min_digits) return std::nullopt;
  // More digits than allowed make the token something else.
  if (end < text.size() && IsDigit(text[end])) return std::nullopt;
  *pos = end;
  return value;
}

struct Time {
  int hour, minute, second;
};

// hms-time = 1*2DIGIT ":" 1*2DIGIT ":" 1*2DIGIT, anything after it is allowed.
std::optional<Time> ReadTime(std::string_view token) {
  std::size_t pos = 0;
  const std::optional<int> hour = ReadDigits(token, &pos, 1, 2);
  if (!hour || pos >= token.size() || token[pos++] != ':') return std::nullopt;
  const std::optional<int> minute = ReadDigits(token, &pos, 1, 2);
  if (!minute || pos >= token.size() || token[pos++] != ':') return std::nullopt;
  const std::optional<int> second = ReadDigits(token, &pos, 1, 2);
  if (!second) return std::nullopt;
  return Time{*hour, *minute, *second};
}

// min_digits to max_digits digits, then anything that is not a digit.
std::optional<int> ReadNumber(std::string_view token, std::size_t min_digits,
                              std::size_t max_digits) {
  std::size_t pos = 0;
  return ReadDigits(token, &pos, min_digits, max_digits);
}

// Only the first three letters count, case-insensitively, so "Oct", "OCTOBER" and "october" all
// give 10.
std::optional<int> ReadMonth(std::string_view token) {
  static constexpr std::array<std::string_view, 12> kMonths = {
      "jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};
  if (token.size() < 3) return std::nullopt;
  std::string prefix(token.substr(0, 3));
  for (char& c : prefix) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  for (std::size_t i = 0; i < kMonths.size(); ++i) {
    if (prefix == kMonths[i]) return static_cast<int>(i) + 1;
  }
  return std::nullopt;
}

bool IsLeapYear(std::int64_t year) noexcept {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(std::int64_t year, int month) noexcept {
  static constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[static_cast<std::size_t>(month - 1)];
}

}  // namespace

std::int64_t DaysFromCivil(std::int64_t year, int month, int day) noexcept {
  // Howard Hinnant's days_from_civil: eras of 400 years starting on 1 March.
  year -= month <= 2 ? 1 : 0;
  // The year is shifted back for January and February so each computed year runs March to February
  // and the leap day falls last.
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const std::int64_t year_of_era = year - era * 400;
  // Day of year counted from 1 March: January 1 gives (153 * 10 + 2) / 5 = 306.
  const std::int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const std::int64_t day_of_era =
      year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  // 146097 is the number of days in 400 Gregorian years; for 1970-01-01 the sum before subtraction
  // is 4 * 146097 + 135080 = 719468, giving 0.
  return era * 146097 + day_of_era - 719468;
}

std::optional<std::int64_t> ParseCookieDate(std::string_view text) {
  std::optional<Time> time;
  std::optional<int> day;
  std::optional<int> month;
  std::optional<int> year;
  std::size_t pos = 0;
  // Tokens are tried against time, then day, then month, then year. In "Wed, 21 Oct 2015 07:28:00
  // GMT", "Wed" and "GMT" fit nothing, "21" fails as a time and becomes the day, "Oct" the month,
  // "2015" the year, "07:28:00" the time. Once a slot is filled, later candidates for it are
  // skipped.
  while (pos < text.size()) {
    while (pos < text.size() && IsDelimiter(static_cast<unsigned char>(text[pos]))) ++pos;
    const std::size_t start = pos;
    while (pos < text.size() && !IsDelimiter(static_cast<unsigned char>(text[pos]))) ++pos;
    const std::string_view token = text.substr(start, pos - start);
    if (token.empty()) continue;
    if (!time) {
      if ((time = ReadTime(token))) continue;
    }
    if (!day) {
      if ((day = ReadNumber(token, 1, 2))) continue;
    }
    if (!month) {
      if ((month = ReadMonth(token))) continue;
    }
    if (!year) {
      if ((year = ReadNumber(token, 2, 4))) continue;
    }
  }
  if (!time || !day || !month || !year) return std::nullopt;
  std::int64_t full_year = *year;
  // "70" becomes 1970 and "15" becomes 2015; after the first widening the year is at least 1970,
  // so the second test cannot fire again.
  if (full_year >= 70 && full_year <= 99) full_year += 1900;
  if (full_year >= 0 && full_year <= 69) full_year += 2000;
  // The day is checked against its real month length, so "29 Feb 2023" is refused and "29 Feb
  // 2024" accepted; the month is always 1 to 12 here.
  if (full_year < 1601 || *day < 1 || *day > DaysInMonth(full_year, *month) || time->hour > 23 ||
      time->minute > 59 || time->second > 59) {
    return std::nullopt;
  }
  // "21 Oct 2015 07:28:00" gives 16729 * 86400 + 26880 = 1445412480.
  return DaysFromCivil(full_year, *month, *day) * 86400 + time->hour * 3600 + time->minute * 60 +
         time->second;
}

}  // namespace browser_sim
