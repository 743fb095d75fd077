/*
 * Checks the HTML parser against compact string pictures of the trees it builds, its reading of
 * the title and meta charset, the numbering of frames, and the tokenizer's decoding of character
 * references. Describe prints each element's tag, its attributes in order and its children in
 * parentheses, and text in single quotes, so a whole tree compares as one string. The case tables
 * cover implied head and body, elements closing each other, raw script text, framesets and
 * malformed input.
 */
#include "tools/standin_control/page/html_parser.h"

#include <gtest/gtest.h>

#include <string>

#include "tools/standin_control/page/html_tokenizer.h"

namespace standin::page {
namespace {

// Non-ASCII characters become '?', enough for failure messages and the ASCII test data.
std::string Narrow(std::u16string_view text) {
  std::string out;
  for (char16_t c : text) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return out;
}

// A compact picture of a tree: TAG[attr=value](children), text as 'text'.
std::string Describe(const Node& node) {
  std::string out;
  if (!node.IsElement()) {
    out.append("'").append(Narrow(node.text())).append("'");
    return out;
  }
  out = Narrow(node.tag());
  for (const Attribute& a : node.attributes()) {
    out.append("[").append(Narrow(a.name)).append("=").append(Narrow(a.value)).append("]");
  }
  // A childless element gets no parentheses, which is why an empty page prints as HTML(HEADBODY).
  if (node.children().empty()) return out;
  out += "(";
  for (const auto& child : node.children()) out += Describe(*child);
  return out + ")";
}

TEST(HtmlParserTest, BuildsTheTreeOfTheSubset) {
  struct Case {
    const char* name;
    std::u16string_view html;
    const char* tree;
  };
  // Expected trees show tags in upper case and attribute names in lower case whatever the source
  // used, with attribute values already decoded.
  const Case cases[] = {
      {"empty", u"", "HTML(HEADBODY)"},
      {"implied head and body", u"<title>T</title>hello", "HTML(HEAD(TITLE('T'))BODY('hello'))"},
      {"head elements stay in the head",
       u"<html><head><meta charset=utf-8><link rel=icon href=/i.ico></head><body>x</body></html>",
       "HTML(HEAD(META[charset=utf-8]LINK[rel=icon][href=/i.ico])BODY('x'))"},
      {"links, images and quoting",
       u"<body><A HREF='a.html' target=_blank>go</a><img src=\"p.png\" alt=pic></body>",
       "HTML(HEADBODY(A[href=a.html][target=_blank]('go')IMG[src=p.png][alt=pic]))"},
      {"a paragraph is closed by a block", u"<p>one<div>two</div>",
       "HTML(HEADBODY(P('one')DIV('two')))"},
      {"list items close each other", u"<ul><li>a<li>b</ul>", "HTML(HEADBODY(UL(LI('a')LI('b'))))"},
      {"an end tag closes what is inside", u"<div><span>a</div>b",
       "HTML(HEADBODY(DIV(SPAN('a'))'b'))"},
      {"a stray end tag is ignored", u"a</span>b", "HTML(HEADBODY('a''b'))"},
      {"comments and doctypes are skipped", u"<!DOCTYPE html><!-- <b>no</b> -->x",
       "HTML(HEADBODY('x'))"},
      {"script text is raw", u"<body><script>if (a<b) x();</script>y",
       "HTML(HEADBODY(SCRIPT('if (a<b) x();')'y'))"},
      {"iframes are inline", u"<p>a<iframe src=f.html name=side></iframe>b",
       "HTML(HEADBODY(P('a'IFRAME[src=f.html][name=side]'b')))"},
      {"a frameset replaces the body",
       u"<frameset cols=\"50%,*\"><frame src=a.html name=left><frame src=b.html></frameset>",
       "HTML(HEADFRAMESET[cols=50%,*](FRAME[src=a.html][name=left]FRAME[src=b.html]))"},
      {"the first of two equal attributes wins", u"<a href=1 href=2>x</a>",
       "HTML(HEADBODY(A[href=1]('x')))"},
      {"references in attributes", u"<a title=\"a&amp;b&#33;\">x</a>",
       "HTML(HEADBODY(A[title=a&b!]('x')))"},
      {"a lone '<' is text", u"1 < 2", "HTML(HEADBODY('1 < 2'))"},
      {"an unterminated tag ends the page", u"x<a href=\"y", "HTML(HEADBODY('x'A[href=y]))"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Describe(ParseHtml(c.html)->root()), c.tree);
  }
}

TEST(HtmlParserTest, ReadsTitleAndCharset) {
  struct Case {
    std::u16string_view html;
    std::u16string_view title;
    std::u16string_view charset;
  };
  // Titles have white space collapsed and trimmed and references decoded; the charset comes from
  // meta charset or from the charset parameter of a Content-Type http-equiv, quotes removed, but
  // not from a meta without http-equiv; a title in the body still counts.
  const Case cases[] = {
      {u"<title>  A \n &amp;  B </title>", u"A & B", u""},
      {u"<meta charset=\"windows-1251\"><title>T</title>", u"T", u"windows-1251"},
      {u"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\">", u"",
       u"Shift_JIS"},
      {u"<meta http-equiv=content-type content='text/html;charset=\"gb2312\"'>", u"", u"gb2312"},
      {u"<meta name=x content=\"charset=no\">", u"", u""},
      {u"<body><title>late</title>", u"late", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.html));
    const auto document = ParseHtml(c.html);
    EXPECT_EQ(document->Title(), c.title);
    EXPECT_EQ(document->MetaCharset(), c.charset);
  }
}

TEST(HtmlParserTest, NumbersFramesInDocumentOrder) {
  const auto document = ParseHtml(
      u"<iframe name=a src=1.html></iframe><div><iframe name=b src=2.html></iframe></div>");
  ASSERT_EQ(document->frames().size(), 2u);
  EXPECT_EQ(*document->frames()[0]->FindAttribute(u"name"), u"a");
  // frame_index counts frames in document order from 0, and serial() grows the same way.
  EXPECT_EQ(document->frames()[1]->frame_index, 1);
  EXPECT_LT(document->frames()[0]->serial(), document->frames()[1]->serial());
}

TEST(HtmlTokenizerTest, DecodesCharacterReferences) {
  struct Case {
    std::u16string_view in;
    std::u16string_view out;
  };
  // Unknown names and empty numeric references stay as written; a surrogate code point and an
  // out-of-range number become U+FFFD; &nbsp is decoded without its semicolon.
  const Case cases[] = {
      {u"a&amp;b", u"a&b"},           {u"&lt;&gt;&quot;", u"<>\""},
      {u"&#65;&#x42;&#X43;", u"ABC"}, {u"&nbsp", u"\u00a0"},
      {u"&unknown;", u"&unknown;"},   {u"&#;", u"&#;"},
      {u"&#x1F600;", u"\U0001F600"},  {u"&#xD800;", u"\uFFFD"},
      {u"&#99999999999;", u"\uFFFD"}, {u"&", u"&"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.in));
    EXPECT_EQ(DecodeCharacterReferences(c.in), c.out);
  }
}

}  // namespace
}  // namespace standin::page
