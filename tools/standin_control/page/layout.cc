/*
 * Lays out a parsed document in one recursive pass and, in the same pass, builds the text stream
 * that text ranges search. Run clears each node's layout state, then lays out one of two things. A
 * frameset is split by SplitFramesetLengths. A body flows as lines of words and inline boxes
 * inside a margin, with blocks starting and ending lines and adding "\r\n" to the stream. Each
 * node gets a box, a rendered flag and a [text_begin, text_end) span; text nodes also get
 * fragments. The cursor (x_, y_, line_height_) and the pending space are shared by all steps, so
 * nodes must be visited in document order.
 */
#include "layout.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace standin::page {
namespace {

constexpr std::u16string_view kBlockElements[] = {
    u"DIV", u"P",  u"H1", u"H2",    u"H3",      u"H4",         u"H5",      u"H6",
    u"UL",  u"OL", u"LI", u"TABLE", u"TR",      u"FORM",       u"CENTER",  u"PRE",
    u"HR",  u"DL", u"DT", u"DD",    u"ADDRESS", u"BLOCKQUOTE", u"NOSCRIPT"};

constexpr std::u16string_view kNeverRendered[] = {u"HEAD", u"SCRIPT", u"STYLE", u"TITLE",
                                                  u"META", u"LINK",   u"BASE"};

template <size_t N>
bool TagIn(const Node& node, const std::u16string_view (&list)[N]) {
  return std::find(std::begin(list), std::end(list), node.tag()) != std::end(list);
}

bool IsSpace(char16_t c) noexcept {
  return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

// "display:none" anywhere in the style attribute (spaces and case ignored), or hidden.
bool IsHidden(const Node& element) {
  // Any hidden attribute counts, whatever its value, as does an INPUT of type hidden.
  if (element.FindAttribute(u"hidden")) return true;
  if (element.Is(u"INPUT")) {
    const std::u16string* type = element.FindAttribute(u"type");
    if (type && EqualsIgnoringAsciiCase(*type, u"hidden")) return true;
  }
  const std::u16string* style = element.FindAttribute(u"style");
  if (!style) return false;
  std::u16string compact;
  for (char16_t c : *style) {
    if (!IsSpace(c)) compact.push_back(c);
  }
  return AsciiLower(compact).find(u"display:none") != std::u16string::npos;
}

// Reads only leading digits: "50%" gives 50, while "x" or a missing attribute gives the fallback.
// Growth stops at 100000, so the value cannot overflow.
int IntAttribute(const Node& element, std::u16string_view name, int fallback) {
  const std::u16string* value = element.FindAttribute(name);
  if (!value) return fallback;
  int result = 0;
  size_t digits = 0;
  for (char16_t c : *value) {
    if (c < u'0' || c > u'9') break;
    if (result < 100000) result = result * 10 + (c - u'0');
    ++digits;
  }
  return digits > 0 ? result : fallback;
}

class Layouter {
 public:
  Layouter(Document& document, int width, int height)
      : document_(document), viewport_width_(width), viewport_height_(height) {}

  void Run() {
    ResetTree(document_.root());
    Node* body = document_.body();
    const int width = std::max(viewport_width_, 0);
    const int height = std::max(viewport_height_, 0);
    int content_width = width;
    int content_height = height;
    if (body && document_.is_frameset()) {
      LayOutFrameset(*body, Rect{0, 0, width, height});
    } else if (body) {
      left_ = kBodyMargin;
      // The line stays at least one character wide, even in a viewport narrower than both margins.
      right_ = std::max(width - kBodyMargin, left_ + kCharWidth);
      x_ = left_;
      y_ = kBodyMargin;
      body->text_begin = text_.size();
      for (const auto& child : body->children()) LayOutNode(*child, false);
      EndLine();
      body->text_end = text_.size();
      content_width = std::max(width, max_right_ + kBodyMargin);
      content_height = std::max(height, y_ + kBodyMargin);
      body->box = Rect{0, 0, content_width, content_height};
      body->rendered = true;
    }
    Node& root = document_.root();
    root.box = Rect{0, 0, content_width, content_height};
    root.rendered = true;
    root.text_begin = 0;
    while (text_.size() >= 2 && text_.ends_with(u"\r\n")) text_.resize(text_.size() - 2);
    ClampSpans(root);
    document_.SetLayoutResult(std::move(text_), std::move(text_nodes_), content_width,
                              content_height);
  }

 private:
  static void ResetTree(Node& node) {
    node.box = Rect{};
    node.rendered = false;
    node.fragments.clear();
    node.text_begin = node.text_end = 0;
    for (const auto& child : node.children()) ResetTree(*child);
  }

  // After trailing breaks were cut, no span may point past the stream.
  void ClampSpans(Node& node) {
    node.text_end = std::min(node.text_end, text_.size());
    node.text_begin = std::min(node.text_begin, node.text_end);
    if (&node == &document_.root()) node.text_end = text_.size();
    for (const auto& child : node.children()) ClampSpans(*child);
  }

  // A break is added only when the stream has text and does not already end in one, so nested or
  // empty blocks never stack blank breaks.
  bool AtBlockStart() const { return text_.empty() || text_.ends_with(u"\r\n"); }

  void BlockBreak() {
    if (!AtBlockStart()) text_ += u"\r\n";
    pending_space_ = false;
  }

  void EndLine() {
    // Advances only when the line holds something or a taller item, so closing several blocks at
    // once adds no empty lines; NewLine always advances.
    if (x_ > left_ || line_height_ > kLineHeight) {
      y_ += line_height_;
      x_ = left_;
      line_height_ = kLineHeight;
    }
  }

  void NewLine() {
    y_ += line_height_;
    x_ = left_;
    line_height_ = kLineHeight;
  }

  // Places an inline box of the given size on the current line, wrapping when it does not fit.
  Rect PlaceBox(int width, int height) {
    // Wraps only when the line already holds something, so a box wider than the line still goes on
    // an empty line and overflows it.
    if (x_ > left_ && x_ + width > right_) NewLine();
    const Rect box{x_, y_, x_ + width, y_ + height};
    x_ += width;
    line_height_ = std::max(line_height_, height);
    max_right_ = std::max(max_right_, box.right);
    return box;
  }

  void LayOutNode(Node& node, bool hidden) {
    if (!node.IsElement()) {
      LayOutText(node, hidden);
      return;
    }
    if (TagIn(node, kNeverRendered)) {
      // These elements contribute nothing: an empty span at the current position and no box.
      node.text_begin = node.text_end = text_.size();
      return;
    }
    hidden = hidden || IsHidden(node);
    // Flushing before text_begin keeps the space between an inline element and what precedes it
    // outside the element's span. Blocks and BR drop the pending space instead.
    if (!TagIn(node, kBlockElements) && !node.Is(u"BR")) FlushPendingSpace(hidden, 0);
    node.text_begin = text_.size();
    if (node.Is(u"BR")) {
      // A BR puts a break in the stream even when hidden; only a visible one gets a zero-width box
      // and moves to a new line.
      text_ += u"\r\n";
      pending_space_ = false;
      if (!hidden) {
        node.box = Rect{x_, y_, x_, y_ + kLineHeight};
        NewLine();
      }
    } else if (node.Is(u"IMG") || node.Is(u"IFRAME") || node.Is(u"INPUT")) {
      const bool frame = node.Is(u"IFRAME");
      // Default sizes when width or height is absent are IFRAME 300x150, IMG 32x32 and INPUT
      // 120x20. These elements add no text to the stream.
      const int width = IntAttribute(node, u"width", frame ? 300 : node.Is(u"IMG") ? 32 : 120);
      const int height = IntAttribute(node, u"height", frame ? 150 : node.Is(u"IMG") ? 32 : 20);
      if (!hidden) {
        node.box = PlaceBox(width, height);
        node.rendered = true;
      }
    } else if (TagIn(node, kBlockElements)) {
      // Hidden content still adds its text to the stream, but it moves no cursor and gets no box.
      if (!hidden) EndLine();
      BlockBreak();
      const int top = y_;
      for (const auto& child : node.children()) LayOutNode(*child, hidden);
      if (!hidden) {
        EndLine();
        if (node.Is(u"HR")) y_ += 10;
        // A block box spans the full line width, from its first line's top to below its last line;
        // HR adds 10 pixels.
        node.box = Rect{left_, top, right_, y_};
        node.rendered = true;
      }
      BlockBreak();
    } else {
      const int x = x_;
      const int y = y_;
      Rect box;
      for (const auto& child : node.children()) {
        LayOutNode(*child, hidden);
        if (child->rendered) box = box.Union(child->box);
      }
      if (!hidden) {
        // An empty inline element still has a place (zero width) on its line.
        node.box = box.IsEmpty() ? Rect{x, y, x, y + kLineHeight} : box;
        // Rendered is set only when some child was, so an empty inline element has a box but
        // HitTest and box unions skip it.
        node.rendered = !box.IsEmpty();
      }
    }
    node.text_end = text_.size();
  }

  // A collapsed space between two pieces of content belongs to neither: it is in the stream and
  // takes its place on the line, but no node owns it (as no element's box includes it).
  void FlushPendingSpace(bool hidden, int next_width) {
    if (!pending_space_) return;
    pending_space_ = false;
    // No space is written at a block start or after another space. When hidden, or at the start of
    // a line, the space goes into the stream but takes no width.
    if (AtBlockStart() || text_.ends_with(u' ')) return;
    text_.push_back(u' ');
    if (hidden || x_ == left_) return;
    // next_width is the following word's width, or 0 before an inline element. A space that would
    // leave no room for that word ends the line instead.
    if (x_ + kCharWidth + next_width <= right_) {
      x_ += kCharWidth;
    } else {
      NewLine();  // the space ends the line; what follows starts the next one
    }
  }

  void LayOutText(Node& node, bool hidden) {
    const std::u16string& text = node.text();
    bool first_word = true;
    size_t i = 0;
    while (i < text.size()) {
      if (IsSpace(text[i])) {
        pending_space_ = true;
        ++i;
        continue;
      }
      size_t end = i;
      while (end < text.size() && !IsSpace(text[end])) ++end;
      const int word_width = static_cast<int>(end - i) * kCharWidth;
      FlushPendingSpace(hidden, word_width);
      // The node's span starts at its first word, after any flushed space, so leading white space
      // is not the node's. A node of only white space gets an empty span at the current position
      // and leaves only a pending space.
      if (first_word) node.text_begin = text_.size();
      first_word = false;
      const size_t word_at = text_.size();
      text_.append(text, i, end - i);
      if (!hidden) AddFragment(node, word_at, text_.size(), PlaceBox(word_width, kLineHeight));
      i = end;
    }
    if (first_word) node.text_begin = text_.size();
    node.text_end = text_.size();
    // Only nodes that added characters are listed, in stream order, which Document::TextNodeAt's
    // binary search needs.
    if (node.text_end > node.text_begin) text_nodes_.push_back(&node);
    if (!node.fragments.empty()) {
      node.rendered = true;
      for (const TextFragment& f : node.fragments) node.box = node.box.Union(f.box);
    }
  }

  static void AddFragment(Node& node, size_t begin, size_t end, const Rect& box) {
    // A word joins the previous fragment only when it follows it directly in the stream, on the
    // same line, with no gap; otherwise it starts a new fragment.
    if (!node.fragments.empty() && node.fragments.back().end == begin &&
        node.fragments.back().box.top == box.top && node.fragments.back().box.right == box.left) {
      node.fragments.back().end = end;
      node.fragments.back().box.right = box.right;
      return;
    }
    node.fragments.push_back({begin, end, box});
  }

  void LayOutFrameset(Node& frameset, const Rect& area) {
    frameset.box = area;
    frameset.rendered = true;
    frameset.text_begin = text_.size();
    const std::u16string* rows_attribute = frameset.FindAttribute(u"rows");
    const std::u16string* cols_attribute = frameset.FindAttribute(u"cols");
    const std::vector<int> rows =
        SplitFramesetLengths(rows_attribute ? *rows_attribute : u"", area.Height());
    const std::vector<int> cols =
        SplitFramesetLengths(cols_attribute ? *cols_attribute : u"", area.Width());
    size_t cell = 0;
    for (const auto& child : frameset.children()) {
      // Only FRAME and FRAMESET children take cells, filled row by row, and children beyond rows
      // times cols stay unrendered. With rows="100,*" in a 600-pixel-high area and no cols, the
      // second frame gets row 1, starting at top 100 and 500 pixels high.
      if (!child->IsElement() || !(child->Is(u"FRAME") || child->Is(u"FRAMESET"))) continue;
      if (cell >= rows.size() * cols.size()) break;
      const size_t row = cell / cols.size();
      const size_t col = cell % cols.size();
      int top = area.top;
      for (size_t r = 0; r < row; ++r) top += rows[r];
      int left = area.left;
      for (size_t c = 0; c < col; ++c) left += cols[c];
      const Rect box{left, top, left + cols[col], top + rows[row]};
      if (child->Is(u"FRAMESET")) {
        LayOutFrameset(*child, box);
      } else {
        child->box = box;
        child->rendered = true;
        child->text_begin = child->text_end = text_.size();
      }
      ++cell;
    }
    frameset.text_end = text_.size();
  }

  Document& document_;
  int viewport_width_;
  int viewport_height_;
  std::u16string text_;
  std::vector<Node*> text_nodes_;
  int left_ = 0;
  int right_ = 0;
  int x_ = 0;
  int y_ = 0;
  int line_height_ = kLineHeight;
  int max_right_ = 0;
  bool pending_space_ = false;
};

}  // namespace

void LayOutDocument(Document& document, int viewport_width, int viewport_height) {
  Layouter(document, viewport_width, viewport_height).Run();
}

std::vector<int> SplitFramesetLengths(std::u16string_view text, int total) {
  struct Length {
    enum class Kind { kPixels, kPercent, kRelative } kind;
    int value;
  };
  std::vector<Length> lengths;
  size_t start = 0;
  // Items are split at commas and trimmed, and empty items are dropped. "*" is one relative part
  // and "2*" is two. "n%" is a percentage, and anything else is pixels from its leading digits (0
  // when there are none).
  while (start <= text.size()) {
    size_t end = text.find(u',', start);
    if (end == std::u16string_view::npos) end = text.size();
    std::u16string_view item = text.substr(start, end - start);
    while (!item.empty() && IsSpace(item.front())) item.remove_prefix(1);
    while (!item.empty() && IsSpace(item.back())) item.remove_suffix(1);
    if (!item.empty()) {
      int value = 0;
      size_t digits = 0;
      while (digits < item.size() && item[digits] >= u'0' && item[digits] <= u'9') {
        if (value < 100000) value = value * 10 + (item[digits] - u'0');
        ++digits;
      }
      if (item.back() == u'*') {
        lengths.push_back({Length::Kind::kRelative, digits > 0 ? value : 1});
      } else if (item.back() == u'%') {
        lengths.push_back({Length::Kind::kPercent, value});
      } else {
        lengths.push_back({Length::Kind::kPixels, value});
      }
    }
    start = end + 1;
  }
  // No items means one length covering the whole total.
  if (lengths.empty()) return {total};
  std::vector<int> sizes(lengths.size(), 0);
  int used = 0;
  int relative_parts = 0;
  for (size_t i = 0; i < lengths.size(); ++i) {
    if (lengths[i].kind == Length::Kind::kPixels) sizes[i] = lengths[i].value;
    if (lengths[i].kind == Length::Kind::kPercent) {
      sizes[i] = static_cast<int>(static_cast<int64_t>(total) * lengths[i].value / 100);
    }
    if (lengths[i].kind == Length::Kind::kRelative) relative_parts += lengths[i].value;
    used += sizes[i];
  }
  const int rest = std::max(total - used, 0);
  int given = 0;
  size_t last_relative = lengths.size();
  for (size_t i = 0; i < lengths.size(); ++i) {
    if (lengths[i].kind != Length::Kind::kRelative || relative_parts == 0) continue;
    // Relative items share, in proportion, what pixels and percentages leave, and the last one
    // takes the rounding remainder. For example, "100,2*,*" over 400 gives 100, 200 and 100.
    sizes[i] = rest * lengths[i].value / relative_parts;
    given += sizes[i];
    last_relative = i;
  }
  // For example, "60%,60%" over 100 first gives 60 and 60; the last then drops to 40.
  if (last_relative < lengths.size()) {
    sizes[last_relative] += rest - given;
  } else if (used != total) {
    sizes.back() += total - used;  // without a "*" the last one absorbs the difference
  }
  // The final clamp keeps every size non-negative, as when pixels alone exceed the total and the
  // last one absorbs a negative difference.
  for (int& s : sizes) s = std::max(s, 0);
  return sizes;
}

}  // namespace standin::page
