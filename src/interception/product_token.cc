/*
 * Places product tokens in agent text: AddProductToken in a whole agent string sized for a
 * caller's buffer, and AddHeaderProductToken in a block of request headers. Both return nothing
 * when they find no place for the token.
 */
#include "interception/product_token.h"

#include <algorithm>

#include "interception/narrow_text.h"

namespace interception {
namespace {

constexpr std::size_t kAgentPrefixCapacity = 2083;
constexpr std::string_view kUserAgentField = "User-Agent:";
constexpr std::string_view kMozilla = "Mozilla";
constexpr std::string_view kValueEnd = ")\r\n";

}  // namespace

std::optional<std::wstring> AddProductToken(std::wstring_view agent, std::size_t capacity) {
  if (capacity == 0) return std::nullopt;
  // The capacity counts a terminating null, so a capacity of 10 allows at most 9 characters.
  const std::size_t limit = capacity - 1;
  if (FindAsciiNoCase(agent, "Varlowen") != std::wstring_view::npos) {
    return std::wstring(agent.substr(0, limit));
  }
  const std::size_t close = agent.rfind(L')');
  if (close == std::wstring_view::npos || close + 1 != agent.size()) return std::nullopt;
  // The text before the final ')' is capped at 2083 characters, and then "; Varlowen)" is
  // appended. For example, "Mozilla/4.0 (compatible)" becomes "Mozilla/4.0 (compatible; Varlowen)"
  // before the trim to the limit.
  std::wstring out(agent.substr(0, std::min(close, kAgentPrefixCapacity)));
  out.append(L"; ").append(kProductToken).append(L")");
  if (out.size() > limit) out.resize(limit);
  return out;
}

std::optional<std::string> AddHeaderProductToken(std::string_view headers) {
  const std::size_t field = headers.find(kUserAgentField);
  if (field == std::string_view::npos) return std::nullopt;
  std::size_t value = field + kUserAgentField.size();
  if (value < headers.size() && headers[value] == ' ') ++value;
  std::size_t value_end = headers.find("\r\n", value);
  if (value_end == std::string_view::npos) value_end = headers.size();
  // Only as much of "Mozilla" as the value holds is compared, so "Moz" passes, and so does an
  // empty value.
  const std::size_t compared = std::min(value_end - value, kMozilla.size());
  if (headers.substr(value, compared) != kMozilla.substr(0, compared)) return std::nullopt;
  // The token goes before the first ")\r\n" found at or after the field.
  const std::size_t close = headers.find(kValueEnd, field);
  if (close == std::string_view::npos) return std::nullopt;
  std::string out(headers.substr(0, close));
  out.append("; ").append(kHeaderProductToken).append(headers.substr(close));
  return out;
}

}  // namespace interception
