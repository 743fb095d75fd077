/*
 * Checks layout on parsed pages: the text stream built from the tree, the boxes placed for
 * elements and text fragments, word wrapping, hidden elements, frameset division, and the lookups
 * from a point or text range to an element. LaidOut parses and lays out in one step at a default
 * 800 by 600, and FirstElement picks elements by tag in the document's element order. The expected
 * rectangles read left, top, right, bottom.
 */
#include "tools/standin_control/page/layout.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tools/standin_control/page/html_parser.h"

namespace standin::page {
namespace {

std::unique_ptr<Document> LaidOut(std::u16string_view html, int width = 800, int height = 600) {
  auto document = ParseHtml(html);
  LayOutDocument(*document, width, height);
  return document;
}

// Returns the match after skipping skip earlier ones: with skip 1 the first match compares 1 with
// 0 and fails, leaving 0, so the second match is returned.
Node* FirstElement(const Document& document, std::u16string_view tag, int skip = 0) {
  for (Node* e : document.elements()) {
    if (e->Is(tag) && skip-- == 0) return e;
  }
  return nullptr;
}

TEST(LayoutTest, BuildsTheTextStream) {
  struct Case {
    const char* name;
    std::u16string_view html;
    std::u16string_view text;
  };
  // Blocks are joined by \r\n, white space collapses to single spaces, hidden text is kept, and
  // empty blocks add nothing.
  const Case cases[] = {
      {"blocks are separated by breaks", u"<p>Hello  world</p><p>Second <a href=x>link</a></p>",
       u"Hello world\r\nSecond link"},
      {"white space collapses across elements", u"  a <b> b </b>  c  ", u"a b c"},
      {"br breaks the line", u"a<br>b", u"a\r\nb"},
      {"hidden text is in the stream", u"<div style=\"Display : None\">secret</div>shown",
       u"secret\r\nshown"},
      {"head, script and style are not", u"<title>T</title><script>x</script><style>y</style>z",
       u"z"},
      {"empty blocks add no breaks", u"<div></div><div>a</div><div></div>", u"a"},
      {"a frameset has no text", u"<frameset><frame src=a></frameset>", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LaidOut(c.html)->text(), c.text);
  }
}

TEST(LayoutTest, PlacesBoxesAtFixedPositions) {
  const auto document =
      LaidOut(u"<p>Hello world</p><p>Second <a href=x>link</a> <img width=50 height=40></p>");
  const Node* link = FirstElement(*document, u"A");
  const Node* image = FirstElement(*document, u"IMG");
  const Node* first = FirstElement(*document, u"P");
  ASSERT_TRUE(link && image && first);
  EXPECT_EQ(first->box, (Rect{8, 8, 792, 28}));
  EXPECT_EQ(link->box, (Rect{64, 28, 96, 48}));
  EXPECT_EQ(image->box, (Rect{104, 28, 154, 68}));
  EXPECT_EQ(FirstElement(*document, u"P", 1)->box, (Rect{8, 28, 792, 68}));
  EXPECT_EQ(FirstElement(*document, u"BODY")->box, (Rect{0, 0, 800, 600}));
}

TEST(LayoutTest, WrapsBetweenWords) {
  // At width 100 the text runs from 8 to 92: "aaaa" ends at 40, "bbbb" spans 48 to 80, and "cccc"
  // would end at 120, so it wraps to the next line.
  const auto document = LaidOut(u"aaaa bbbb cccc", 100, 100);
  const Node* text = document->body()->children()[0].get();
  ASSERT_EQ(text->fragments.size(), 3u);
  EXPECT_EQ(text->fragments[0].box, (Rect{8, 8, 40, 28}));
  EXPECT_EQ(text->fragments[1].box, (Rect{48, 8, 80, 28}));
  EXPECT_EQ(text->fragments[2].box, (Rect{8, 28, 40, 48}));
  EXPECT_EQ(document->text(), u"aaaa bbbb cccc");
}

TEST(LayoutTest, HiddenElementsHaveNoBox) {
  const auto document = LaidOut(u"<span hidden>a</span><div style=display:none><b>b</b></div>c");
  for (std::u16string_view tag : {u"SPAN", u"DIV", u"B"}) {
    const Node* element = FirstElement(*document, tag);
    ASSERT_TRUE(element);
    EXPECT_FALSE(element->rendered);
    EXPECT_EQ(element->box.Width(), 0);
  }
}

// Rows 100 and * split 600 into 100 and 500; the inner cols 25% and * split 800 into 200 and 600.
TEST(LayoutTest, DividesFramesets) {
  const auto document = LaidOut(
      u"<frameset rows=\"100,*\"><frame name=top><frameset cols=\"25%,*\"><frame "
      u"name=left><frame name=right></frameset></frameset>");
  ASSERT_EQ(document->frames().size(), 3u);
  EXPECT_EQ(document->frames()[0]->box, (Rect{0, 0, 800, 100}));
  EXPECT_EQ(document->frames()[1]->box, (Rect{0, 100, 200, 600}));
  EXPECT_EQ(document->frames()[2]->box, (Rect{200, 100, 800, 600}));
}

TEST(LayoutTest, SplitsFramesetLengths) {
  struct Case {
    std::u16string_view lengths;
    int total;
    std::vector<int> sizes;
  };
  // An empty list gives one length for the whole; stars share the rest by weight, 1:2 of 600
  // giving 200 and 400; when fixed lengths fall short the last takes the remainder, and when they
  // overflow nothing is shrunk and * gets 0.
  const Case cases[] = {
      {u"", 600, {600}},
      {u"50%,*", 600, {300, 300}},
      {u"1*,2*", 600, {200, 400}},
      {u"100,200", 600, {100, 500}},
      {u"25%, 25% ,50%", 400, {100, 100, 200}},
      {u"700,*", 600, {700, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.lengths.begin(), c.lengths.end()));
    EXPECT_EQ(SplitFramesetLengths(c.lengths, c.total), c.sizes);
  }
}

TEST(LayoutTest, FindsElementsByPointAndRange) {
  const auto document = LaidOut(u"<p>Hello world</p><p>Second <a href=x><b>link</b></a></p>");
  const Node* bold = FirstElement(*document, u"B");
  // (70, 30) lies on the second line inside the link, and the innermost element, B, is returned; a
  // point in the body below the text gives the body, one outside the 800-wide page gives nullptr.
  EXPECT_EQ(document->ElementFromPoint({70, 30}), bold);
  EXPECT_EQ(document->ElementFromPoint({500, 300}), document->body());
  EXPECT_EQ(document->ElementFromPoint({900, 10}), nullptr);

  const std::u16string& text = document->text();
  const size_t link = text.find(u"link");
  EXPECT_EQ(document->ElementAroundRange(link, link + 4), bold);
  EXPECT_EQ(document->ElementAroundRange(link + 1, link + 2), bold);
  const size_t world = text.find(u"world");
  // A range spanning both paragraphs resolves to an element holding both, the body.
  EXPECT_EQ(document->ElementAroundRange(world, link), document->body());
  // "Hello " is 6 characters, so "wor" starts at 8 + 48 = 56 and ends 24 pixels later at 80.
  EXPECT_EQ(document->RangeBox(world, world + 3), (Rect{56, 8, 80, 28}));
  EXPECT_EQ(document->InnerText(*FirstElement(*document, u"P", 1)), u"Second link");
}

}  // namespace
}  // namespace standin::page
