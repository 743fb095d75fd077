// The product token in the user-agent string: "Varlowen" inside the agent's closing parenthesis,
// so that "Mozilla/4.0 (compatible; MSIE 8.0)" becomes "Mozilla/4.0 (compatible; MSIE 8.0;
// Varlowen)". The second token, for the request header of engine 8, is "kavun".
#ifndef TESSEL_INTERCEPTION_PRODUCT_TOKEN_H_
#define TESSEL_INTERCEPTION_PRODUCT_TOKEN_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace interception {

inline constexpr std::wstring_view kProductToken = L"Varlowen";
inline constexpr std::string_view kHeaderProductToken = "kavun";

// The agent with the token, at most capacity - 1 characters: an agent that already names the
// product (in any letter case) comes back unchanged; nothing when the agent does not end in ")".
[[nodiscard]] std::optional<std::wstring> AddProductToken(std::wstring_view agent,
                                                          std::size_t capacity);

// The request headers with the second token before the parenthesis that closes the
// "User-Agent:" value, which must begin with "Mozilla"; nothing when the headers hold no such
// line. Only the given characters are searched.
[[nodiscard]] std::optional<std::string> AddHeaderProductToken(std::string_view headers);

}  // namespace interception

#endif  // TESSEL_INTERCEPTION_PRODUCT_TOKEN_H_
