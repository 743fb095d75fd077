/*
 * Strips the browser's drag markers from dropped text and decides, by fixed prefix and substring
 * rules, whether the text is words to search for or an address or path.
 */
#include "embedding/dropped_text.h"

#include <algorithm>
#include <array>

namespace embedding {
namespace {

constexpr std::u16string_view kTabDragPrefix = u"XTabDrag:";
constexpr std::u16string_view kMenuDragPrefix = u"XMenuDrag:";

// Address prefixes that keep a text with spaces an address.
constexpr std::array<std::u16string_view, 5> kAddressPrefixes = {u"http://", u"https://", u"ftp://",
                                                                 u"javascript:", u"vbscript:"};

// Only A to Z are folded, so the prefix test ignores case for ASCII letters alone.
char16_t AsciiLower(char16_t c) noexcept {
  return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

bool StartsWithAsciiNoCase(std::u16string_view text, std::u16string_view prefix) noexcept {
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(),
                    [](char16_t a, char16_t b) { return AsciiLower(a) == AsciiLower(b); });
}

bool Contains(std::u16string_view text, std::u16string_view part) noexcept {
  return text.find(part) != std::u16string_view::npos;
}

}  // namespace

std::u16string_view StripBrowserDragPrefixes(std::u16string_view text) noexcept {
  // The tab prefix is tested first, so "XTabDrag:XMenuDrag:x" loses both, while
  // "XMenuDrag:XTabDrag:x" keeps "XTabDrag:x".
  if (text.starts_with(kTabDragPrefix)) text.remove_prefix(kTabDragPrefix.size());
  if (text.starts_with(kMenuDragPrefix)) text.remove_prefix(kMenuDragPrefix.size());
  return text;
}

bool LooksLikeSearchText(std::u16string_view text) noexcept {
  if (text.empty() || text == u"localhost") return false;
  if (Contains(text, u"\r\n") || Contains(text, u"..")) return true;
  // With a space, the text is an address only when it starts with a listed prefix, and a path when
  // it holds a backslash: "C:\My Files" is a path, "new york" a search.
  if (Contains(text, u" ")) {
    for (const std::u16string_view prefix : kAddressPrefixes) {
      if (StartsWithAsciiNoCase(text, prefix)) return false;
    }
    return !Contains(text, u"\\");
  }
  // Without spaces, any dot or colon marks an address, as in "example.com" or "host:80".
  if (Contains(text, u".") || Contains(text, u":")) return false;
  // Two or more path separators make a path ("a/b/c"); one alone ("and/or") is a word.
  const auto separators = std::count_if(
      text.begin(), text.end(), [](char16_t c) { return c == u'/' || c == u'|' || c == u'\\'; });
  return separators < 2;
}

}  // namespace embedding
