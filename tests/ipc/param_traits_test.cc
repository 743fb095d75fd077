/*
 * Fixes the wire form of each type that IPC::WriteParam and IPC::ReadParam handle: scalars,
 * strings, URLs, vectors, bitmaps and the records from ipc/messages. Most tests describe the
 * expected bytes with Wire and hand them to ExpectWireForm. That helper compares them with what
 * WriteParam puts in a payload, reads them back, rewrites the result, and tries every truncation.
 * The other tests feed hand-built payloads to check what the readers refuse or clamp: negative
 * extents, URL length, vector counts against the remaining payload and a per-message element
 * budget, and bitmap headers that disagree with their pixels.
 */
#include "ipc/ipc_message_utils.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "ipc/messages/find_options.h"
#include "ipc/messages/thumbnail_score.h"
#include "ipc/messages/view_host_msg_create_window_params.h"
#include "ipc/messages/view_host_msg_frame_navigate_params.h"
#include "ipc/messages/view_host_msg_update_rect_params.h"
#include "ipc/messages/view_msg_close_page_params.h"
#include "ipc/messages/view_msg_create_view_params.h"
#include "ipc/messages/view_msg_navigate_params.h"
#include "ipc/messages/web_application_info.h"
#include "ipc/messages/window_open_disposition.h"
#include "tests/ipc/wire.h"

namespace {

using tessel_test::Bytes;
using tessel_test::ReceivedMessage;
using tessel_test::Wire;

template <class T>
Bytes PayloadOf(const T& value) {
  // Writes value into a fresh message and returns only the payload, without the header.
  IPC::Message message(1, 1);
  IPC::WriteParam(&message, value);
  const auto* start = reinterpret_cast<const std::uint8_t*>(message.payload());
  return Bytes(start, start + message.payload_size());
}

// Reads a T from a message whose payload is `payload`; true when it read.
template <class T>
bool ReadFrom(const Bytes& payload, T* out, std::size_t* left = nullptr) {
  // Wraps the raw payload in a complete message and reads one T from its start; through left it
  // reports the payload bytes the read did not consume.
  Wire wire;
  wire.Raw(payload);
  ReceivedMessage received(wire.Message(1, 1, 2));
  const IPC::Message message = received.message();
  base::PickleIterator iter(message);
  const bool ok = IPC::ReadParam(&iter, out);
  if (left) *left = iter.RemainingBytes();
  return ok;
}

// value is written as exactly `expected`; those bytes read back to a value that writes the same
// bytes, with nothing left over; and every shorter payload fails to read.
template <class T>
void ExpectWireForm(const T& value, const Wire& expected) {
  EXPECT_EQ(PayloadOf(value), expected.payload());

  // Reading the expected bytes and writing the result again must give the same bytes, and a left
  // of 0 shows that the read took the whole encoding.
  T read{};
  std::size_t left = 0;
  ASSERT_TRUE(ReadFrom(expected.payload(), &read, &left));
  EXPECT_EQ(left, 0u);
  EXPECT_EQ(PayloadOf(read), expected.payload());

  const Bytes whole = expected.Message(1, 1, 2);
  // Every proper prefix of the payload, from empty up to one byte short, must fail to read, so
  // every byte of the encoding is required.
  for (std::uint32_t size = 0; size < expected.payload().size(); ++size) {
    const ReceivedMessage cut = ReceivedMessage::Truncated(whole, size);
    const IPC::Message message = cut.message();
    base::PickleIterator iter(message);
    T partial{};
    EXPECT_FALSE(IPC::ReadParam(&iter, &partial)) << "payload cut to " << size << " bytes";
  }
}

// --- Scalars ----------------------------------------------------------------------------------

TEST(ParamTraitsTest, ScalarWireForms) {
  ExpectWireForm(true, Wire().Bool(true));
  ExpectWireForm(false, Wire().Bool(false));
  ExpectWireForm(std::int32_t{-5}, Wire().Int(-5));
  ExpectWireForm(std::uint32_t{0xFF00FF00}, Wire().UInt(0xFF00FF00));
  ExpectWireForm(std::int64_t{0x0102030405060708}, Wire().Int64(0x0102030405060708));
  // The enum travels as a plain int, here 5.
  ExpectWireForm(NEW_POPUP, Wire().Int(5));
  ExpectWireForm(std::string("abc"), Wire().Str("abc"));
  // UTF-16 strings and file paths share one form.
  ExpectWireForm(std::u16string(u"h\u00e9"), Wire().WStr(u"h\u00e9"));
  ExpectWireForm(base::FilePath(u"C:\\Profile"), Wire().WStr(u"C:\\Profile"));
  ExpectWireForm(IPC::DataBlob{{1, 2, 3}}, Wire().Data({1, 2, 3}));
  ExpectWireForm(gfx::Rect(1, -2, 3, 4), Wire().Rect(1, -2, 3, 4));
  // A size is just its width and then its height, as two ints.
  ExpectWireForm(gfx::Size(7, 8), Wire().Int(7).Int(8));
}

TEST(ParamTraitsTest, Int64IsLowWordFirst) {
  // The low 32-bit word, 2, comes first, then the high word, 1; each is little-endian.
  EXPECT_EQ(PayloadOf(std::int64_t{0x0000000100000002}), (Bytes{2, 0, 0, 0, 1, 0, 0, 0}));
}

TEST(ParamTraitsTest, NonZeroBoolReadsAsTrue) {
  bool value = false;
  // A bool is read from an int, and any non-zero value, here 2, reads as true.
  ASSERT_TRUE(ReadFrom(Wire().Int(2).payload(), &value));
  EXPECT_TRUE(value);
}

TEST(ParamTraitsTest, DoubleIsAnEightByteBlob) {
  ExpectWireForm(0.25, Wire().Double(0.25));
  // A double is a data blob: length 8, then the IEEE 754 bytes of 1.0 in little-endian order.
  EXPECT_EQ(PayloadOf(1.0), (Bytes{8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F}));

  // Blobs of any length other than 8 are refused, and the destination keeps its old value of 3.0.
  for (const int length : {0, 4, 7, 9, 16}) {
    SCOPED_TRACE(length);
    double value = 3.0;
    EXPECT_FALSE(
        ReadFrom(Wire().Data(Bytes(static_cast<std::size_t>(length), 0)).payload(), &value));
    EXPECT_EQ(value, 3.0);
  }
}

// --- Rectangles and sizes ---------------------------------------------------------------------

TEST(ParamTraitsTest, NegativeExtentsReadAsZero) {
  struct Case {
    std::int32_t x, y, width, height;
    gfx::Rect expected;
  };
  // Widths and heights below zero, down to INT32_MIN, read as 0, while x and y keep their negative
  // values.
  const Case cases[] = {
      {5, 6, -3, 4, gfx::Rect(5, 6, 0, 4)},
      {5, 6, 3, -4, gfx::Rect(5, 6, 3, 0)},
      {-5, -6, std::numeric_limits<std::int32_t>::min(), 1, gfx::Rect(-5, -6, 0, 1)},
      {1, 2, 3, 4, gfx::Rect(1, 2, 3, 4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    gfx::Rect rect;
    ASSERT_TRUE(ReadFrom(Wire().Rect(c.x, c.y, c.width, c.height).payload(), &rect));
    EXPECT_EQ(rect, c.expected);
  }

  gfx::Size size;
  // A size reads the same way, so a width of -1 becomes 0.
  ASSERT_TRUE(ReadFrom(Wire().Int(-1).Int(9).payload(), &size));
  EXPECT_EQ(size, gfx::Size(0, 9));
}

// --- URLs -------------------------------------------------------------------------------------

TEST(ParamTraitsTest, UrlTravelsAsItsText) {
  const GURL valid("http://example.com/a?b#c");
  // A URL's wire form is its spec string, as given by possibly_invalid_spec.
  ExpectWireForm(valid, Wire().Str(valid.possibly_invalid_spec()));
  // An invalid URL still sends its text; an empty one an empty string.
  const GURL invalid("not a url");
  EXPECT_EQ(PayloadOf(invalid), Wire().Str(invalid.possibly_invalid_spec()).payload());
  EXPECT_EQ(PayloadOf(GURL()), Wire().Str("").payload());
}

TEST(ParamTraitsTest, UrlLengthLimitIsTwoMebibytes) {
  const std::string prefix = "http://example.com/";
  struct Case {
    std::size_t length;
    bool reads;
  };
  // The limit is inclusive: text of kMaxUrlLength characters reads, and one character more is
  // refused.
  for (const Case& c : {Case{IPC::kMaxUrlLength - 1, true}, Case{IPC::kMaxUrlLength, true},
                        Case{IPC::kMaxUrlLength + 1, false}}) {
    SCOPED_TRACE(c.length);
    // The prefix counts towards the length, so the text is exactly c.length characters long.
    const std::string text = prefix + std::string(c.length - prefix.size(), 'a');
    GURL url("http://previous/");
    EXPECT_EQ(ReadFrom(Wire().Str(text).payload(), &url), c.reads);
    EXPECT_EQ(url.is_empty(), !c.reads);
  }
}

TEST(ParamTraitsTest, UnreadableUrlGivesEmptyUrl) {
  for (const Bytes& payload :
       {Wire().Int(-1).payload(), Wire().Int(10).Int(0).payload(), Wire().payload()}) {
    GURL url("http://previous/");
    EXPECT_FALSE(ReadFrom(payload, &url));
    // Each failed read also clears the destination URL.
    EXPECT_TRUE(url.is_empty());
  }
}

// --- Vectors ----------------------------------------------------------------------------------

TEST(ParamTraitsTest, VectorIsCountThenElements) {
  const std::vector<gfx::Rect> rects = {gfx::Rect(1, 2, 3, 4), gfx::Rect(5, 6, 7, 8)};
  ExpectWireForm(rects, Wire().Int(2).Rect(1, 2, 3, 4).Rect(5, 6, 7, 8));
  // The count takes 4 bytes, and each rect takes 16 bytes as four ints.
  EXPECT_EQ(PayloadOf(rects).size(), 4u + 2 * 16);
  ExpectWireForm(std::vector<std::string>{"a", "", "bc"}, Wire().Int(3).Str("a").Str("").Str("bc"));
  ExpectWireForm(std::vector<std::string>{}, Wire().Int(0));
}

// Counts the remaining payload cannot hold fail before anything is reserved; counts that fit read.
TEST(ParamTraitsTest, VectorCountIsCheckedAgainstThePayload) {
  struct Case {
    const char* name;
    Bytes payload;
    bool reads;
  };
  // Counts of 0x7FFFFFFF or 0x10000000 rects would need far more than the few bytes that follow. A
  // count below what follows still reads and leaves the rest unread.
  const Case cases[] = {
      {"negative", Wire().Int(-1).payload(), false},
      {"most negative", Wire().Int(std::numeric_limits<std::int32_t>::min()).payload(), false},
      {"huge, nothing follows", Wire().Int(0x7FFFFFFF).payload(), false},
      {"huge, some elements follow", Wire().Int(0x10000000).Rect(1, 2, 3, 4).payload(), false},
      {"one more than present", Wire().Int(3).Rect(1, 2, 3, 4).Rect(1, 2, 3, 4).payload(), false},
      {"exactly present", Wire().Int(2).Rect(1, 2, 3, 4).Rect(1, 2, 3, 4).payload(), true},
      {"fewer than present", Wire().Int(1).Rect(1, 2, 3, 4).Rect(1, 2, 3, 4).payload(), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<gfx::Rect> rects;
    EXPECT_EQ(ReadFrom(c.payload, &rects), c.reads);
  }

  // The smallest elements (empty strings: 4 bytes each) fill the payload exactly.
  Wire strings;
  // 1000 empty strings take 4000 bytes after the count, exactly the count times the 4-byte
  // minimum, so the check must accept equality.
  strings.Int(1000);
  for (int i = 0; i < 1000; ++i) strings.Str("");
  std::vector<std::string> read;
  ASSERT_TRUE(ReadFrom(strings.payload(), &read));
  EXPECT_EQ(read.size(), 1000u);
}

// The elements of the vectors one message reads share one budget: a payload full of tiny elements
// (a pair of empty strings is 8 bytes on the wire, several times that in memory) is refused before
// it is reserved, also when it is spread over several vectors.
TEST(ParamTraitsTest, VectorElementsShareOneBudgetPerMessage) {
  using Settings = std::vector<std::pair<std::string, std::string>>;
  // The budget is in bytes of memory, so kFit is how many pairs it pays for at sizeof(pair) bytes
  // each.
  constexpr std::size_t kFit = base::PickleIterator::kElementBudget / sizeof(Settings::value_type);
  // count pairs of empty strings: each string is its length, 0.
  const auto pairs = [](std::size_t count) {
    // The count is followed by count * 8 zero bytes, so the wire always holds every announced pair
    // and only the budget can refuse it.
    return Wire().Int(static_cast<std::int32_t>(count)).Raw(Bytes(count * 8, 0));
  };
  const struct {
    const char* name;
    std::size_t first;
    std::size_t second;
    bool reads;
  } cases[] = {
      {"whole budget in one vector", kFit, 0, true},
      {"one element over in one vector", kFit + 1, 0, false},
      {"whole budget over two vectors", kFit / 2, kFit - kFit / 2, true},
      {"one element over, over two vectors", kFit / 2, kFit - kFit / 2 + 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The second vector follows the first in the same payload.
    Wire wire = pairs(c.first);
    wire.Append(pairs(c.second));
    ReceivedMessage received(Wire().Raw(wire.payload()).Message(1, 1, 2));
    const IPC::Message message = received.message();
    base::PickleIterator iter(message);
    std::tuple<Settings, Settings> read;
    // ReadParams reads both vectors through one iterator, so both draw on the same budget. kFit /
    // 2 plus kFit - kFit / 2 is exactly kFit, also for an odd kFit.
    EXPECT_EQ(IPC::ReadParams(&iter, &read), c.reads);
  }
}

// --- Bitmaps ----------------------------------------------------------------------------------

Wire BitmapHeader(std::int32_t config, std::int32_t width, std::int32_t height) {
  // The header is a 12-byte data blob holding config, width and height as ints, and the pixels
  // follow as a second blob.
  return Wire().Data(Wire().Int(config).Int(width).Int(height).payload());
}

TEST(ParamTraitsTest, BitmapWireForm) {
  // Config 6 uses 4 bytes per pixel, which gives rows of 8 bytes and 24 pixel bytes for a 2 x 3
  // bitmap.
  SkBitmap bitmap = SkBitmap::MakeArgb(2, 3);
  for (std::size_t i = 0; i < bitmap.pixels.size(); ++i) {
    bitmap.pixels[i] = static_cast<std::uint8_t>(i);
  }
  EXPECT_EQ(bitmap.config, 6);
  EXPECT_EQ(bitmap.row_bytes, 8);
  ExpectWireForm(bitmap, BitmapHeader(6, 2, 3).Data(bitmap.pixels));

  SkBitmap read;
  ASSERT_TRUE(ReadFrom(PayloadOf(bitmap), &read));
  EXPECT_EQ(read.pixels, bitmap.pixels);
  EXPECT_EQ(read.row_bytes, 8);
}

TEST(ParamTraitsTest, BitmapReadChecks) {
  struct Case {
    const char* name;
    Bytes payload;
    bool reads;
    std::int32_t row_bytes;
  };
  const Bytes argb_2x3(24, 0x7F);
  // The pixel blob must be empty or exactly row_bytes * height bytes. Rows round up to whole
  // bytes, so 9 one-bit pixels take 2 bytes and 2 rows take 4. A header blob other than 12 bytes,
  // or a config outside the known ones, is refused.
  const Case cases[] = {
      {"empty pixel blob", BitmapHeader(6, 2, 3).Data({}).payload(), true, 0},
      {"exact", BitmapHeader(6, 2, 3).Data(argb_2x3).payload(), true, 8},
      {"one byte short", BitmapHeader(6, 2, 3).Data(Bytes(23, 0)).payload(), false, 0},
      {"one byte over", BitmapHeader(6, 2, 3).Data(Bytes(25, 0)).payload(), false, 0},
      {"8-bit config", BitmapHeader(2, 3, 2).Data(Bytes(6, 0)).payload(), true, 3},
      {"1-bit config", BitmapHeader(1, 9, 2).Data(Bytes(4, 0)).payload(), true, 2},
      {"unknown config", BitmapHeader(42, 2, 3).Data(argb_2x3).payload(), false, 0},
      {"no config", BitmapHeader(0, 2, 3).Data(argb_2x3).payload(), false, 0},
      {"negative width", BitmapHeader(6, -2, -3).Data(argb_2x3).payload(), false, 0},
      {"negative height", BitmapHeader(6, 2, -3).Data(argb_2x3).payload(), false, 0},
      {"huge header, small blob", BitmapHeader(6, 0x7FFFFFFF, 0x7FFFFFFF).Data(argb_2x3).payload(),
       false, 0},
      {"header blob 11 bytes", Wire().Data(Bytes(11, 1)).Data(argb_2x3).payload(), false, 0},
      {"header blob 13 bytes", Wire().Data(Bytes(13, 1)).Data(argb_2x3).payload(), false, 0},
      {"no pixel blob", BitmapHeader(6, 2, 3).payload(), false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SkBitmap bitmap;
    EXPECT_EQ(ReadFrom(c.payload, &bitmap), c.reads);
    if (c.reads) {
      EXPECT_EQ(bitmap.row_bytes, c.row_bytes);
      // An empty pixel blob gives row_bytes 0 and height 0, so this check holds for it as well.
      EXPECT_EQ(bitmap.pixels.size(),
                static_cast<std::size_t>(c.row_bytes) * static_cast<std::size_t>(bitmap.height));
    }
  }
}

TEST(ParamTraitsTest, EmptyPixelBlobGivesAnEmptyBitmap) {
  // Starting from a 4 x 4 bitmap shows that the read clears it: neither the old 4 x 4 nor the
  // header's 2 x 3 survives an empty pixel blob.
  SkBitmap bitmap = SkBitmap::MakeArgb(4, 4);
  ASSERT_TRUE(ReadFrom(BitmapHeader(6, 2, 3).Data({}).payload(), &bitmap));
  EXPECT_TRUE(bitmap.empty());
  EXPECT_EQ(bitmap.width, 0);
  EXPECT_EQ(bitmap.height, 0);
}

// --- Records ----------------------------------------------------------------------------------

TEST(ParamTraitsTest, PagePrefsDefaults) {
  // The default PagePrefs in write order: six UTF-16 font families, four ints, the default
  // encoding, then runs of bools around the settings vector and the style-sheet URL. Changing any
  // field's order or default changes these bytes.
  Wire expected;
  for (const char16_t* family :
       {u"Times New Roman", u"Courier New", u"Times New Roman", u"Arial", u"Script", u""}) {
    expected.WStr(family);
  }
  expected.Int(16).Int(13).Int(1).Int(6).Str("ISO-8859-1");
  for (bool flag : {true, true, true, true, true, false, false}) expected.Bool(flag);
  expected.Int(0);  // settings
  for (bool flag : {false, true, false, true, true, false, false, true, false, false, false, false,
                    false, true}) {
    expected.Bool(flag);
  }
  expected.Bool(false).Str("");  // flag 34, style-sheet location
  for (bool flag : {true, false, false, false, false, false}) expected.Bool(flag);
  expected.Bool(false);
  ExpectWireForm(PagePrefs(), expected);
}

TEST(ParamTraitsTest, CreateViewParamsWireForm) {
  // Setting non-default values in each part makes every field's position visible on the wire.
  ViewMsg_CreateView_Params params;
  params.parent_window = 0xABCD0001;
  params.display_prefs.field1 = true;
  params.display_prefs.field3 = 3;
  params.display_prefs.field4 = 4;
  for (std::uint32_t i = 0; i < 8; ++i) params.display_prefs.colors[i] = 0xFF000000 + i;
  params.display_prefs.field13 = true;
  params.display_prefs.field14 = 1.5;
  params.page_prefs.font_families[5] = u"Fantasy";
  params.page_prefs.settings = {{"key", "value"}};
  params.page_prefs.style_sheet_location = GURL("http://example.com/s.css");
  params.routing_id = 42;
  params.creation_cookie = -7;
  params.field6 = u"unused";

  Wire expected;
  expected.UInt(0xABCD0001);
  // The display prefs come first: field1, a false bool, field3 and field4, then eight colors as
  // unsigned ints, field13, and field14 as a double.
  expected.Bool(true).Bool(false).Int(3).Int(4);
  for (std::uint32_t i = 0; i < 8; ++i) expected.UInt(0xFF000000 + i);
  expected.Bool(true).Double(1.5);
  for (const char16_t* family :
       {u"Times New Roman", u"Courier New", u"Times New Roman", u"Arial", u"Script", u"Fantasy"}) {
    expected.WStr(family);
  }
  expected.Int(16).Int(13).Int(1).Int(6).Str("ISO-8859-1");
  for (bool flag : {true, true, true, true, true, false, false}) expected.Bool(flag);
  // A single setting is written as count 1, then the key and the value as strings.
  expected.Int(1).Str("key").Str("value");
  for (bool flag : {false, true, false, true, true, false, false, true, false, false, false, false,
                    false, true}) {
    expected.Bool(flag);
  }
  expected.Bool(false).Str(params.page_prefs.style_sheet_location.possibly_invalid_spec());
  for (bool flag : {true, false, false, false, false, false}) expected.Bool(flag);
  expected.Bool(false);
  // creation_cookie travels as an int64, unlike the int routing id, and field6 is sent as a UTF-16
  // string.
  expected.Int(42).Int64(-7).WStr(u"unused");
  ExpectWireForm(params, expected);
}

TEST(ParamTraitsTest, NavigateParamsWireForm) {
  ViewMsg_Navigate_Params params;
  params.page_id = -1;
  params.field2 = 2;
  params.current_history_offset = 3;
  params.current_history_length = 4;
  params.url = GURL("http://example.com/");
  params.referrer = GURL("http://referrer.example/");
  params.transition = 1;
  params.state = "st";
  params.navigation_type = 5;
  params.request_time = 0x123456789;
  params.post_data = "a=b";
  params.history_key = "key";
  // A request_time above 32 bits shows that it goes out as a full int64, and both URLs travel as
  // spec strings.
  ExpectWireForm(params, Wire()
                             .Int(-1)
                             .Int(2)
                             .Int(3)
                             .Int(4)
                             .Str(params.url.possibly_invalid_spec())
                             .Str(params.referrer.possibly_invalid_spec())
                             .Int(1)
                             .Str("st")
                             .Int(5)
                             .Int64(0x123456789)
                             .Str("a=b")
                             .Str("key"));
}

TEST(ParamTraitsTest, SmallRecordsWireForms) {
  // These records are written field by field, in the order of their aggregate initializers.
  ExpectWireForm(ViewMsg_ClosePage_Params{1, 2, true, 4, 5},
                 Wire().Int(1).Int(2).Bool(true).Int(4).Int(5));
  ExpectWireForm(FindOptions{true, false, true}, Wire().Bool(true).Bool(false).Bool(true));
  ExpectWireForm(ViewHostMsg_CreateWindow_Params{7, true, 3, 0x1122334455667788, u"w"},
                 Wire().Int(7).Bool(true).Int(3).Int64(0x1122334455667788).WStr(u"w"));
  ExpectWireForm(ThumbnailScore{0.5, false, true, 99},
                 Wire().Double(0.5).Bool(false).Bool(true).Int64(99));
}

TEST(ParamTraitsTest, FrameNavigateParamsWireForm) {
  ViewHostMsg_FrameNavigate_Params params;
  params.page_id = 9;
  params.url = GURL("http://example.com/page");
  params.transition = 4;
  params.field5 = {GURL("http://example.com/r")};
  params.field6 = true;
  params.field8 = "eight";
  params.field9.field1 = "form";
  params.field9.texts_4_10[6] = u"last";
  params.field9.field13 = true;
  params.field10 = "ten";
  params.field11 = 11;
  params.mime_type = "text/html";
  params.field14 = true;
  params.status_code = 200;

  Wire saved_form;
  // The form record holds three strings, then seven UTF-16 texts with only index 6 set, then three
  // bools of which only field13 is true.
  saved_form.Str("form").Str("").Str("");
  for (int i = 0; i < 6; ++i) saved_form.WStr(u"");
  saved_form.WStr(u"last").Bool(false).Bool(false).Bool(true);
  // Unset fields still take their place as empty strings and false bools. field5 is a vector of
  // URLs, written as count 1 followed by the spec, and field9 is the nested form record.
  ExpectWireForm(params, Wire()
                             .Int(9)
                             .Str(params.url.possibly_invalid_spec())
                             .Str("")
                             .Int(4)
                             .Int(1)
                             .Str(params.field5[0].possibly_invalid_spec())
                             .Bool(true)
                             .Str("")
                             .Str("eight")
                             .Append(saved_form)
                             .Str("ten")
                             .Int(11)
                             .Str("text/html")
                             .Bool(false)
                             .Bool(true)
                             .Int(200));
}

TEST(ParamTraitsTest, UpdateRectParamsWireForm) {
  ViewHostMsg_UpdateRect_Params params;
  params.paint_bitmap = 1;
  params.paint_sequence = 2;
  params.paint_rect = gfx::Rect(0, 0, 1, 1);
  params.scroll_dx = -3;
  params.scroll_dy = 4;
  params.scroll_rect = gfx::Rect(5, 6, 7, 8);
  params.copy_rects = {gfx::Rect(1, 1, 2, 2)};
  params.view_size = gfx::Size(800, 600);
  WindowMoveRecord move;
  move.window = 0x1234;
  move.window_rect = gfx::Rect(1, 2, 3, 4);
  move.clip_rect = gfx::Rect(5, 6, 7, 8);
  move.cutout_rects = {gfx::Rect(9, 9, 9, 9), gfx::Rect(8, 8, 8, 8)};
  move.field5 = true;
  params.window_moves = {move};
  params.flags = 1;

  // window_moves is a vector of one record: the window id, two rects, and a cutout-rect vector of
  // 2 with field5 true. After it come a false bool and then flags 1.
  ExpectWireForm(params, Wire()
                             .Int(1)
                             .Int(2)
                             .Rect(0, 0, 1, 1)
                             .Int(-3)
                             .Int(4)
                             .Rect(5, 6, 7, 8)
                             .Int(1)
                             .Rect(1, 1, 2, 2)
                             .Int(800)
                             .Int(600)
                             .Int(1)
                             .Int(0x1234)
                             .Rect(1, 2, 3, 4)
                             .Rect(5, 6, 7, 8)
                             .Int(2)
                             .Rect(9, 9, 9, 9)
                             .Rect(8, 8, 8, 8)
                             .Bool(true)
                             .Bool(false)
                             .Int(1));
}

TEST(ParamTraitsTest, WebApplicationInfoWireForm) {
  WebApplicationInfo info;
  info.title = u"T";
  info.description = u"D";
  info.app_url = GURL("http://example.com/app");
  info.icons = {{GURL("http://example.com/i.png"), 16, 32}};
  ExpectWireForm(info, Wire()
                           .WStr(u"T")
                           .WStr(u"D")
                           .Str(info.app_url.possibly_invalid_spec())
                           .Int(1)
                           .Str(info.icons[0].url.possibly_invalid_spec())
                           .Int(16)
                           .Int(32));
  // An empty record still writes two empty UTF-16 strings, an empty URL as an empty string, and an
  // icon count of 0.
  ExpectWireForm(WebApplicationInfo(), Wire().WStr(u"").WStr(u"").Str("").Int(0));
}

// A vector's count check relies on these: each is the size of the type's shortest encoding.
TEST(ParamTraitsTest, MinimumWireSizesMatchTheSmallestValues) {
  // The defaults hold non-empty font families and a non-empty encoding, so the shortest PagePrefs
  // must clear them; for the other types the defaults are expected to be the shortest.
  PagePrefs shortest;
  shortest.font_families.fill(u"");
  shortest.default_encoding.clear();
  // An understated minimum would let through a vector count the payload cannot hold, and an
  // overstated one would refuse valid vectors.
  EXPECT_EQ(IPC::kMinWireSize<PagePrefs>, PayloadOf(shortest).size());
  EXPECT_EQ(IPC::kMinWireSize<ViewMsg_Navigate_Params>,
            PayloadOf(ViewMsg_Navigate_Params()).size());
  EXPECT_EQ(IPC::kMinWireSize<ViewHostMsg_UpdateRect_Params>,
            PayloadOf(ViewHostMsg_UpdateRect_Params()).size());
  EXPECT_EQ(IPC::kMinWireSize<WindowMoveRecord>, PayloadOf(WindowMoveRecord()).size());
  EXPECT_EQ(IPC::kMinWireSize<ThumbnailScore>, PayloadOf(ThumbnailScore()).size());
  EXPECT_EQ(IPC::kMinWireSize<SkBitmap>, PayloadOf(SkBitmap()).size());
  EXPECT_EQ(IPC::kMinWireSize<WebApplicationInfo>, PayloadOf(WebApplicationInfo()).size());
}

}  // namespace
