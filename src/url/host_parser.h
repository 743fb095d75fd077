// The host parser of the URL Standard: domains (through domain to ASCII), IPv4 addresses in all
// their number forms, IPv6 addresses, and the opaque hosts of non-special URLs.
#ifndef TESSEL_URL_HOST_PARSER_H_
#define TESSEL_URL_HOST_PARSER_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "url/parsed.h"

namespace url {

// Parses the host of a special URL (input not empty) and appends its serialization to out.
// Returns kDomain, kIPv4 or kIPv6, or kNone on failure (out may then hold a partial result).
[[nodiscard]] HostType ParseSpecialHost(std::string_view input, std::string& out);

// Parses the host of a non-special URL (input not empty): an IPv6 address in brackets or an
// opaque host. Returns kIPv6 or kOpaque, or kNone on failure.
[[nodiscard]] HostType ParseOpaqueHost(std::string_view input, std::string& out);

// The IPv4 parser: false when input is not a valid IPv4 address in any form.
[[nodiscard]] bool ParseIPv4(std::string_view input, std::uint32_t* address) noexcept;

// The IPv6 parser (input without brackets).
[[nodiscard]] bool ParseIPv6(std::string_view input,
                             std::array<std::uint16_t, 8>* address) noexcept;

// True when the last label (after one trailing empty label is dropped) is a number: all decimal
// digits, or "0x"/"0X" followed by hex digits only.
[[nodiscard]] bool EndsInNumber(std::string_view domain) noexcept;

void AppendIPv4(std::uint32_t address, std::string& out);
// Appends the address in brackets, with the first longest run of zero pieces compressed.
void AppendIPv6(const std::array<std::uint16_t, 8>& address, std::string& out);

}  // namespace url

#endif  // TESSEL_URL_HOST_PARSER_H_
