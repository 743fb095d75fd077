// Domain to ASCII for the URL parser: UTS #46 ToASCII with CheckHyphens=false, CheckBidi=true,
// CheckJoiners=true, UseSTD3ASCIIRules=false, Transitional_Processing=false,
// VerifyDnsLength=false and IgnoreInvalidPunycode=false.
#ifndef TESSEL_URL_IDNA_H_
#define TESSEL_URL_IDNA_H_

#include <string>
#include <string_view>

namespace url::idna {

// Converts a domain given as UTF-8 (ill-formed sequences count as U+FFFD) and appends its ASCII
// form to out. False when UTS #46 reports an error or the result is empty; out may then hold a
// partial result. The caller checks the result for forbidden domain code points.
[[nodiscard]] bool DomainToAscii(std::string_view domain, std::string& out);

}  // namespace url::idna

#endif  // TESSEL_URL_IDNA_H_
