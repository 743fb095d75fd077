// libFuzzer target: any bytes as a page (read as UTF-16 and as Latin-1), laid out at two sizes,
// searched, hit-tested.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tools/standin_control/page/html_parser.h"
#include "tools/standin_control/page/layout.h"
#include "tools/standin_control/page/text_search.h"

namespace {

// Parses, then lays out at a wide and a narrow width and at each runs search, hit tests, range
// lookups and inner text over every element; results are discarded, so only crashes count.
void Exercise(const std::u16string& html) {
  auto document = standin::page::ParseHtml(html);
  for (const int width : {800, 40}) {
    standin::page::LayOutDocument(*document, width, 100);
    const std::u16string& text = document->text();
    // Three characters from the middle; on empty text substr(0, 3) gives an empty needle without
    // throwing, since position 0 equals the size.
    const std::u16string needle = text.substr(text.size() / 2, 3);
    static_cast<void>(standin::page::FindInText(text, needle, 0, text.size(), {}));
    static_cast<void>(standin::page::FindInText(text, needle, 0, text.size(), {true, true, true}));
    static_cast<void>(document->ElementFromPoint({width / 2, 10}));
    static_cast<void>(document->ElementAroundRange(text.size() / 3, text.size() / 2));
    static_cast<void>(document->RangeBox(0, text.size()));
    for (standin::page::Node* element : document->elements()) {
      static_cast<void>(document->InnerText(*element));
    }
  }
  static_cast<void>(document->Title());
  static_cast<void>(document->MetaCharset());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Each byte widened to one char16_t, so every value stays below 0x100.
  std::u16string latin1(data, data + size);
  Exercise(latin1);
  // Little-endian pairs; an odd trailing byte is dropped, so 5 bytes give 2 characters.
  std::u16string wide(size / 2, u'\0');
  for (size_t i = 0; i < wide.size(); ++i) {
    wide[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
  }
  Exercise(wide);
  return 0;
}
