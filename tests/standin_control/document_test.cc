// The stand-in's own document model: the HTML subset as hosts read it, findText over the page's
// text and its frames, highlight segments.
#include <mshtml.h>
#include <windows.h>

#include <gtest/gtest.h>

#include "base/win/com_ptr.h"
#include "base/win/scoped_bstr.h"
#include "base/win/scoped_variant.h"
#include "channel/standin_channel.h"
#include "dom_helpers.h"
#include "test_container.h"
#include "test_util.h"

namespace standin::test {

using base::win::ComPtr;
using base::win::ScopedBstr;
using base::win::ScopedVariant;
namespace {

// Fixture for the document-model tests. SetUp gives each test a fresh TestContainer and TearDown
// destroys it, while the static helpers work on whichever document they are handed, either the top
// page or a frame's.
class DocumentTest : public testing::Test {
 protected:
  void SetUp() override {
    container_ = TestContainer::Create();
    ASSERT_TRUE(container_);
  }
  void TearDown() override {
    // The null check covers a SetUp whose ASSERT failed and left container_ empty.
    if (container_) container_->Destroy();
  }
  // Navigates and waits for the document at that URL, then returns it. It uses EXPECT rather than
  // ASSERT because a function that returns a value cannot use gtest's ASSERT macros, so callers
  // ASSERT_TRUE on the returned pointer instead.
  ComPtr<IHTMLDocument2> Load(const wchar_t* path) {
    EXPECT_EQ(container_->Navigate(ServerUrl(path)), S_OK);
    EXPECT_TRUE(container_->WaitForDocument(ServerUrl(path)));
    return container_->Document();
  }
  // The document of the page's frame number index (through window.frames).
  static ComPtr<IHTMLDocument2> FrameDocument(IHTMLDocument2* document, long index) {
    // Each failure returns null so that callers can simply ASSERT_TRUE on the result.
    ComPtr<IHTMLFramesCollection2> frames;
    if (FAILED(document->get_frames(frames.Put()))) return nullptr;
    // A plain VARIANT is enough here: a VT_I4 holds no resource that would need clearing.
    VARIANT which;
    ::VariantInit(&which);
    V_VT(&which) = VT_I4;
    V_I4(&which) = index;
    ScopedVariant window;
    // Only a dispatch item can be a window; any other item type yields null.
    if (FAILED(frames->item(&which, window.Get())) || V_VT(window.Get()) != VT_DISPATCH)
      return nullptr;
    // The window's dispatch pointer is queried for IHTMLWindow2, and the null check below catches
    // a window that does not support it.
    const ComPtr<IHTMLWindow2> frame_window =
        ComPtr<IDispatch>(V_DISPATCH(window.Get())).As<IHTMLWindow2>();
    ComPtr<IHTMLDocument2> frame_document;
    if (!frame_window || FAILED(frame_window->get_document(frame_document.Put()))) return nullptr;
    return frame_document;
  }
  // Counts findText matches forward from the start, collapsing after each, as hosts count.
  static int CountMatches(IHTMLDocument2* document, const wchar_t* text, long flags) {
    // Returns -1 when no body range can be made, so a broken setup is not mistaken for zero
    // matches.
    const ComPtr<IHTMLTxtRange> range = BodyRange(document);
    if (!range) return -1;
    ScopedBstr needle{std::wstring_view(text)};
    int count = 0;
    VARIANT_BOOL found = VARIANT_FALSE;
    // A count of 1 searches forward, and on a match the range covers the matched text.
    // collapse(VARIANT_FALSE) then moves the range to the match's end, so the next search starts
    // after it. The cap of 100 ends the loop if a search keeps reporting matches.
    while (SUCCEEDED(range->findText(needle.Get(), 1, flags, &found)) && found && count < 100) {
      ++count;
      range->collapse(VARIANT_FALSE);
    }
    return count;
  }

  // Null when TestContainer::Create failed.
  ComPtr<TestContainer> container_;
};

TEST_F(DocumentTest, HtmlSubsetAsHostsReadIt) {
  const ComPtr<IHTMLDocument2> document = Load(L"/standin/links.html");
  ASSERT_TRUE(document);
  const ComPtr<IHTMLElement> link = ElementById(document.Get(), L"blank");
  ASSERT_TRUE(link);
  EXPECT_EQ(TagName(link.Get()), L"A");
  EXPECT_EQ(Attribute(link.Get(), L"target"), L"_blank");
  // getAttribute with flag 0 gives the value as written in the markup. The anchor's get_href below
  // gives the same link resolved against the page's URL.
  EXPECT_EQ(Attribute(link.Get(), L"href"), L"target.html");  // as written
  const ComPtr<IHTMLAnchorElement> anchor = link.As<IHTMLAnchorElement>();
  ASSERT_TRUE(anchor);
  ScopedBstr href;
  ASSERT_EQ(anchor->get_href(href.Put()), S_OK);
  EXPECT_EQ(href.View(), ServerUrl(L"/standin/target.html"));  // resolved
  ScopedBstr text;
  ASSERT_EQ(link->get_innerText(text.Put()), S_OK);
  EXPECT_EQ(text.View(), L"Open blank");
  ComPtr<IHTMLElement> parent;
  ASSERT_EQ(link->get_parentElement(parent.Put()), S_OK);
  EXPECT_EQ(TagName(parent.Get()), L"P");
  // The element "plain" exists but is not a link, so the query for IHTMLAnchorElement yields null.
  EXPECT_FALSE(ElementById(document.Get(), L"plain").As<IHTMLAnchorElement>());

  const ComPtr<IHTMLImgElement> image = ElementById(document.Get(), L"pic").As<IHTMLImgElement>();
  ASSERT_TRUE(image);
  long width = 0;
  long height = 0;
  // The HRESULTs are not checked: on failure width and height stay 0, and the EXPECTs below fail.
  image->get_width(&width);
  image->get_height(&height);
  EXPECT_EQ(width, 40);
  EXPECT_EQ(height, 20);

  // The element under a point of the page, and the document's root.
  const POINT center = ElementCenter(document.Get(), L"blank");
  // The centre of the link's bounding rectangle must hit the A element itself, not its P parent.
  ComPtr<IHTMLElement> hit;
  ASSERT_EQ(document->elementFromPoint(center.x, center.y, hit.Put()), S_OK);
  EXPECT_EQ(TagName(hit.Get()), L"A");
  ComPtr<IHTMLElement> root;
  ASSERT_EQ(document.As<IHTMLDocument3>()->get_documentElement(root.Put()), S_OK);
  EXPECT_EQ(TagName(root.Get()), L"HTML");

  // The frame: in window.frames, and as an element that answers IWebBrowser2.
  const ComPtr<IHTMLDocument2> frame_document = FrameDocument(document.Get(), 0);
  ASSERT_TRUE(frame_document);
  EXPECT_EQ(DocumentUrl(frame_document.Get()), ServerUrl(L"/standin/frame.html"));
  ComPtr<IHTMLElementCollection> all;
  ASSERT_EQ(document->get_all(all.Put()), S_OK);
  ScopedVariant tag;
  // The ScopedVariant owns the allocated BSTR and frees it.
  V_VT(tag.Get()) = VT_BSTR;
  V_BSTR(tag.Get()) = ::SysAllocString(L"IFRAME");
  ComPtr<IDispatch> frames;
  ASSERT_EQ(all->tags(*tag, frames.Put()), S_OK);
  // item(0, 0) picks the first element of the IFRAME-only collection.
  VARIANT zero;
  ::VariantInit(&zero);
  V_VT(&zero) = VT_I4;
  V_I4(&zero) = 0;
  ComPtr<IDispatch> frame_element;
  ASSERT_EQ(frames.As<IHTMLElementCollection>()->item(zero, zero, frame_element.Put()), S_OK);
  // The IFRAME element, not only its window, must answer IWebBrowser2, and its LocationURL must
  // match the frame document's URL.
  const ComPtr<IWebBrowser2> frame_browser = frame_element.As<IWebBrowser2>();
  ASSERT_TRUE(frame_browser);
  ScopedBstr frame_url;
  ASSERT_EQ(frame_browser->get_LocationURL(frame_url.Put()), S_OK);
  EXPECT_EQ(frame_url.View(), ServerUrl(L"/standin/frame.html"));
}

TEST_F(DocumentTest, CharsetFromTheMetaElement) {
  const ComPtr<IHTMLDocument2> document = Load(L"/standin/cyrillic.html");
  ASSERT_TRUE(document);
  ScopedBstr charset;
  ASSERT_EQ(document->get_charset(charset.Put()), S_OK);
  // The charset comes from the page's meta element, and the body text must then arrive as the
  // decoded UTF-16 characters given below.
  EXPECT_EQ(charset.View(), L"windows-1251");
  const ComPtr<IHTMLTxtRange> range = BodyRange(document.Get());
  ASSERT_TRUE(range);
  ScopedBstr text;
  ASSERT_EQ(range->get_text(text.Put()), S_OK);
  EXPECT_EQ(text.View(), L"\u041f\u0440\u0438\u0432\u0435\u0442 \u043c\u0438\u0440");
}

TEST_F(DocumentTest, FindTextOverTextAndFrames) {
  const ComPtr<IHTMLDocument2> document = Load(L"/standin/find.html");
  ASSERT_TRUE(document);
  // Each case is a needle, findText flags and the expected count. For example, the 4 any-case
  // matches are alpha, Alpha, alphabet and the hidden alpha; whole words (flag 2) drops alphabet,
  // giving 3; match case (flag 4) with "Alpha" leaves 1.
  struct Case {
    const wchar_t* text;
    long flags;
    int matches;
  };
  // "alpha beta gamma", "Alpha again and alphabet", and a hidden "alpha hidden".
  const Case cases[] = {
      {L"alpha", 0, 4},  // any case, within words, hidden text too
      {L"alpha", 2, 3},  // whole words: not "alphabet"
      {L"Alpha", 4, 1},  // match case
      {L"omega", 0, 0},  // only in the frame's page
      {L"", 0, 0},
  };
  for (const Case& c : cases) {
    // The trace shows which flags and expected count failed.
    SCOPED_TRACE(testing::Message() << c.flags << " " << c.matches);
    EXPECT_EQ(CountMatches(document.Get(), c.text, c.flags), c.matches);
  }
  // The top document's counts above leave out the frame's text. Searching the frame's own document
  // finds its one "omega" and one "alpha".
  const ComPtr<IHTMLDocument2> frame = FrameDocument(document.Get(), 0);
  ASSERT_TRUE(frame);
  EXPECT_EQ(CountMatches(frame.Get(), L"omega", 0), 1);
  EXPECT_EQ(CountMatches(frame.Get(), L"alpha", 0), 1);

  // Backward from the end finds the last occurrence first: the hidden one, whose element has no
  // box, while the first one's has.
  const ComPtr<IHTMLTxtRange> range = BodyRange(document.Get());
  ScopedBstr alpha{std::wstring_view(L"alpha")};
  VARIANT_BOOL found = VARIANT_FALSE;
  // Collapsing the whole-body range to its end lets the backward search (count -1) start from the
  // last character.
  range->collapse(VARIANT_FALSE);
  ASSERT_EQ(range->findText(alpha.Get(), -1, 1, &found), S_OK);
  ASSERT_TRUE(found);
  ComPtr<IHTMLElement> hidden;
  // The found range's parent element is the one with id "hidden", and its bounding rectangle has
  // zero width.
  ASSERT_EQ(range->parentElement(hidden.Put()), S_OK);
  EXPECT_EQ(Attribute(hidden.Get(), L"id"), L"hidden");
  const RECT none = BoundingRect(hidden.Get());
  EXPECT_EQ(none.right - none.left, 0);
  // A fresh body range searched forward finds the first occurrence, whose parent element has a box
  // of positive width.
  const ComPtr<IHTMLTxtRange> first = BodyRange(document.Get());
  ASSERT_EQ(first->findText(alpha.Get(), 1, 0, &found), S_OK);
  ASSERT_TRUE(found);
  ComPtr<IHTMLElement> shown;
  ASSERT_EQ(first->parentElement(shown.Put()), S_OK);
  const RECT box = BoundingRect(shown.Get());
  EXPECT_GT(box.right - box.left, 0);

  // A range of a page navigated away from has no parent element any more.
  ASSERT_EQ(container_->Navigate(ServerUrl(L"/standin/page2.html")), S_OK);
  ASSERT_TRUE(container_->WaitForDocument(ServerUrl(L"/standin/page2.html")));
  ComPtr<IHTMLElement> gone;
  // After the navigation the old range still answers parentElement with S_OK, but it returns a
  // null element.
  EXPECT_EQ(first->parentElement(gone.Put()), S_OK);
  EXPECT_FALSE(gone);
}

TEST_F(DocumentTest, HighlightSegmentsAreRecorded) {
  const ComPtr<IHTMLDocument2> document = Load(L"/standin/find.html");
  ASSERT_TRUE(document);
  const ComPtr<IHTMLTxtRange> range = BodyRange(document.Get());
  ScopedBstr beta{std::wstring_view(L"beta")};
  VARIANT_BOOL found = VARIANT_FALSE;
  // A forward search leaves the range over "beta", the text the highlight is expected to list.
  ASSERT_EQ(range->findText(beta.Get(), 1, 0, &found), S_OK);
  ASSERT_TRUE(found);
  // As hosts highlight a match: markup pointers to the range, display pointers, a render style.
  const ComPtr<IMarkupServices> markup = document.As<IMarkupServices>();
  const ComPtr<IDisplayServices> display = document.As<IDisplayServices>();
  const ComPtr<IHighlightRenderingServices> highlights = document.As<IHighlightRenderingServices>();
  const ComPtr<IHTMLDocument4> document4 = document.As<IHTMLDocument4>();
  ASSERT_TRUE(markup && display && highlights && document4);
  ComPtr<IMarkupPointer> start;
  ComPtr<IMarkupPointer> end;
  ASSERT_EQ(markup->CreateMarkupPointer(start.Put()), S_OK);
  ASSERT_EQ(markup->CreateMarkupPointer(end.Put()), S_OK);
  // The markup pointers are placed at the range's two ends, and the display pointers are then
  // moved onto them.
  ASSERT_EQ(markup->MovePointersToRange(range.Get(), start.Get(), end.Get()), S_OK);
  ComPtr<IDisplayPointer> display_start;
  ComPtr<IDisplayPointer> display_end;
  ASSERT_EQ(display->CreateDisplayPointer(display_start.Put()), S_OK);
  ASSERT_EQ(display->CreateDisplayPointer(display_end.Put()), S_OK);
  ASSERT_EQ(display_start->MoveToMarkupPointer(start.Get(), nullptr), S_OK);
  ASSERT_EQ(display_end->MoveToMarkupPointer(end.Get(), nullptr), S_OK);
  ComPtr<IHTMLRenderStyle> style;
  ASSERT_EQ(document4->createRenderStyle(nullptr, style.Put()), S_OK);
  ScopedVariant color;
  V_VT(color.Get()) = VT_BSTR;
  V_BSTR(color.Get()) = ::SysAllocString(L"#ff9632");
  // The colour and the rendering priority 9 are the values the channel's highlight listing must
  // report.
  ASSERT_EQ(style->put_textBackgroundColor(*color), S_OK);
  ASSERT_EQ(style->put_renderingPriority(9), S_OK);
  ComPtr<IHighlightSegment> segment;
  ASSERT_EQ(
      highlights->AddSegment(display_start.Get(), display_end.Get(), style.Get(), segment.Put()),
      S_OK);
  ASSERT_TRUE(segment);

  // The channel identifies the control by the container's embedding window, and that id goes into
  // each command.
  auto channel = StandinChannel::Connect(::GetCurrentProcessId(), 5000);
  ASSERT_TRUE(channel);
  const std::string id = std::to_string(ChannelControlId(*channel, container_->EmbeddingWindow()));
  std::optional<ChannelReply> listed = channel->Call({"highlights", id});
  ASSERT_TRUE(listed && listed->ok);
  // This is a substring check on tab-separated fields: colour, an empty field, priority 9, then
  // the matched text. Other fields may vary, and on failure the whole payload is printed.
  EXPECT_NE(listed->payload.find("\t#ff9632\t\t9\tbeta"), std::string::npos) << listed->payload;
  ASSERT_EQ(highlights->RemoveSegment(segment.Get()), S_OK);
  listed = channel->Call({"highlights", id});
  ASSERT_TRUE(listed && listed->ok);
  // Removing the only segment leaves an empty listing.
  EXPECT_EQ(listed->payload, "");
  // A segment that was already removed is rejected with E_INVALIDARG.
  EXPECT_EQ(highlights->RemoveSegment(segment.Get()), E_INVALIDARG);
}

}  // namespace
}  // namespace standin::test

namespace standin::test {
namespace {

TEST_F(DocumentTest, DesignModeScrollingAndCookies) {
  // A page that sets a cookie, then reads it as a script would (document.cookie).
  ComPtr<IHTMLDocument2> document = Load(L"/setcookie/flavour/oatmeal");
  ASSERT_TRUE(document);
  ScopedBstr cookie;
  ASSERT_EQ(document->get_cookie(cookie.Put()), S_OK);
  // This uses find rather than equality because document.cookie may list other cookies beside this
  // one.
  EXPECT_NE(cookie.View().find(L"flavour=oatmeal"), std::wstring_view::npos);

  // `document` is reassigned to the links page, whose designMode starts as "Inherit" and reads
  // back "On" once set.
  document = Load(L"/standin/links.html");
  ASSERT_TRUE(document);
  ScopedBstr mode;
  ASSERT_EQ(document->get_designMode(mode.Put()), S_OK);
  EXPECT_EQ(mode.View(), L"Inherit");
  ScopedBstr on{std::wstring_view(L"On")};
  ASSERT_EQ(document->put_designMode(on.Get()), S_OK);
  ASSERT_EQ(document->get_designMode(mode.Put()), S_OK);
  EXPECT_EQ(mode.View(), L"On");

  // In a small window, scrolling an element into view moves the page.
  const ComPtr<IOleInPlaceObject> in_place =
      ComPtr<IOleObject>(container_->object()).As<IOleInPlaceObject>();
  // The same 300x60 rectangle serves as both the position and the clip rectangle. That shrinks the
  // view so the element "field" has to be scrolled to.
  const RECT small{0, 0, 300, 60};
  ASSERT_EQ(in_place->SetObjectRects(&small, &small), S_OK);
  const ComPtr<IHTMLElement> field = ElementById(document.Get(), L"field");
  ScopedVariant top;
  V_VT(top.Get()) = VT_BOOL;
  V_BOOL(top.Get()) = VARIANT_TRUE;
  // scrollIntoView(true) aligns the element's top with the view's top. So the body's scrollTop
  // becomes positive and the element's client top becomes 0.
  ASSERT_EQ(field->scrollIntoView(*top), S_OK);
  ComPtr<IHTMLElement> body;
  ASSERT_EQ(document->get_body(body.Put()), S_OK);
  long scroll = 0;
  ASSERT_EQ(body.As<IHTMLElement2>()->get_scrollTop(&scroll), S_OK);
  EXPECT_GT(scroll, 0);
  const RECT box = BoundingRect(field.Get());
  EXPECT_EQ(box.top, 0);
}

}  // namespace
}  // namespace standin::test
