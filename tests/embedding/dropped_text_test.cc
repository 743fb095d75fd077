// Dropped text: the browser's drag prefixes, and words to search for against addresses to open.
#include "embedding/dropped_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Narrow(std::u16string_view text) { return std::string(text.begin(), text.end()); }

TEST(DroppedTextTest, BrowserDragPrefixesAreRemovedInTheirOrderOnly) {
  struct Case {
    std::u16string_view text;
    std::u16string_view expected;
  };
  const Case cases[] = {
      {u"XTabDrag:http://a.test/", u"http://a.test/"},
      {u"XMenuDrag:http://a.test/", u"http://a.test/"},
      {u"XTabDrag:XMenuDrag:http://a.test/", u"http://a.test/"},
      // Only in that order, once each, and only as written.
      {u"XMenuDrag:XTabDrag:http://a.test/", u"XTabDrag:http://a.test/"},
      {u"XTabDrag:XTabDrag:x", u"XTabDrag:x"},
      {u"xtabdrag:http://a.test/", u"xtabdrag:http://a.test/"},
      {u" XTabDrag:x", u" XTabDrag:x"},
      {u"XTabDrag:", u""},
      {u"XTabDrag", u"XTabDrag"},
      {u"", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.text));
    EXPECT_EQ(embedding::StripBrowserDragPrefixes(c.text), c.expected);
  }
}

TEST(DroppedTextTest, WordsAreSearchedAndAddressesOrPathsOpened) {
  struct Case {
    std::u16string_view text;
    bool search;
  };
  const Case cases[] = {
      {u"", false},
      {u"localhost", false},
      {u"Localhost", true},  // only the exact name is a host
      {u"word", true},
      {u"two words", true},
      {u"example.com", false},
      {u"host:8080", false},
      {u"a/b/c", false},  // three path segments
      {u"a|b\\c", false},
      {u"and/or", true},  // one separator is part of a word
      {u"a..b", true},
      {u"http://a..b/", true},  // ".." searches whatever else the text holds
      {u"line one\r\nline two", true},
      {u"C:\\Program Files\\x.txt", false},  // a Windows path with a space opens
      {u"http://a.test/two words", false},
      {u"HTTPS://a.test/ x", false},
      {u"ftp://a.test/ x", false},
      {u"javascript:alert( 1 )", false},
      {u"VBScript:x y", false},
      {u"file:///c:/a b", true},  // not one of the address prefixes
      {u"what is a.test", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.text));
    EXPECT_EQ(embedding::LooksLikeSearchText(c.text), c.search);
  }
}

}  // namespace
