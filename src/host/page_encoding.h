// Page text encodings: the browser's charset names to the control's encoding commands, and the
// document's charset as the browser spells it.
#ifndef TESSEL_HOST_PAGE_ENCODING_H_
#define TESSEL_HOST_PAGE_ENCODING_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace page_encoding {

// The control's encoding command (group CGID_MSHTML) for a charset name as the browser sends it,
// compared exactly; 0 for a name the table does not have.
[[nodiscard]] std::int32_t CommandIdFor(const std::string& name);

// A document's charset in the browser's spelling: "windows-1252", "Big5", "gb18030",
// "Shift_JIS", "GBK" for gb2312, and every other name in ASCII capitals ("UTF-8").
[[nodiscard]] std::string NormalizeCharset(std::string_view charset);

}  // namespace page_encoding

#endif  // TESSEL_HOST_PAGE_ENCODING_H_
