/*
 * Wraps a parsed node tree and answers queries over it. The constructor finds the head and body
 * among the root's children and walks the tree once, numbering every node and listing elements and
 * frames. Layout then hands over the text stream, the text nodes in stream order and the page size
 * through SetLayoutResult. The point and range lookups read the boxes, fragments and stream spans
 * that layout wrote into the nodes, so before layout they give empty or null answers.
 */
#include "document.h"

#include <algorithm>
#include <utility>

namespace standin::page {
namespace {

bool IsCollapsibleSpace(char16_t c) noexcept {
  return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

// Drops leading and trailing white space and turns each inner run into one space. A run only sets
// a flag; the space is written just before the next other character, and only when something was
// already written. For example "  a \n b  " becomes "a b".
std::u16string CollapseSpace(std::u16string_view text) {
  std::u16string out;
  bool space = false;
  for (char16_t c : text) {
    if (IsCollapsibleSpace(c)) {
      space = !out.empty();
      continue;
    }
    if (space) out.push_back(u' ');
    space = false;
    out.push_back(c);
  }
  return out;
}

// Concatenates the text of all descendant text nodes in document order, recursing through child
// elements.
std::u16string TextOf(const Node& node) {
  std::u16string out;
  for (const auto& child : node.children()) {
    out += child->IsElement() ? TextOf(*child) : child->text();
  }
  return out;
}

// Finds "charset=" in a Content-Type value and returns what follows, without quotes.
std::u16string CharsetFromContentType(std::u16string_view content) {
  // Positions found in the lowered copy are used on the original, so the returned value keeps its
  // case.
  const std::u16string lower = AsciiLower(content);
  const size_t at = lower.find(u"charset=");
  if (at == std::u16string::npos) return {};
  size_t start = at + 8;
  while (start < content.size() && (content[start] == u'"' || content[start] == u'\'')) ++start;
  size_t end = start;
  while (end < content.size() && content[end] != u';' && content[end] != u'"' &&
         content[end] != u'\'' && !IsCollapsibleSpace(content[end])) {
    ++end;
  }
  return std::u16string(content.substr(start, end - start));
}

// Preorder walk: every node, text nodes included, takes the next serial before its children, but
// only elements are listed and searched below.
void Collect(Node& node, std::vector<Node*>& elements, std::vector<Node*>& frames,
             uint32_t& serial) {
  node.set_serial(serial++);
  if (!node.IsElement()) return;
  elements.push_back(&node);
  if (node.Is(u"FRAME") || node.Is(u"IFRAME")) {
    node.frame_index = static_cast<int>(frames.size());
    frames.push_back(&node);
  }
  for (const auto& child : node.children()) Collect(*child, elements, frames, serial);
}

// Children are tried last to first, so a later sibling wins over an earlier one under the same
// point. An element whose box misses the point is skipped with all its descendants. A point on a
// text fragment yields the element holding that text, not the text node.
Node* HitTest(Node& node, Point p) {
  const auto& children = node.children();
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    Node& child = **it;
    if (child.IsElement()) {
      if (child.rendered && child.box.Contains(p)) {
        if (Node* hit = HitTest(child, p)) return hit;
      }
      continue;
    }
    for (const TextFragment& f : child.fragments) {
      if (f.box.Contains(p)) return &node;
    }
  }
  return node.rendered && node.box.Contains(p) ? &node : nullptr;
}

}  // namespace

Document::Document(std::unique_ptr<Node> root) : root_(std::move(root)) {
  for (const auto& child : root_->children()) {
    // Only the first HEAD, and the first BODY or FRAMESET, among the root's direct children are
    // taken.
    if (!head_ && child->Is(u"HEAD")) head_ = child.get();
    if (!body_ && (child->Is(u"BODY") || child->Is(u"FRAMESET"))) body_ = child.get();
  }
  uint32_t serial = 1;
  Collect(*root_, elements_, frames_, serial);
}

std::u16string Document::Title() const {
  for (Node* e : elements_) {
    if (e->Is(u"TITLE")) return CollapseSpace(TextOf(*e));
  }
  return {};
}

std::u16string Document::MetaCharset() const {
  for (Node* e : elements_) {
    if (!e->Is(u"META")) continue;
    if (const std::u16string* charset = e->FindAttribute(u"charset")) return *charset;
    const std::u16string* equiv = e->FindAttribute(u"http-equiv");
    const std::u16string* content = e->FindAttribute(u"content");
    if (equiv && content && EqualsIgnoringAsciiCase(*equiv, u"content-type")) {
      std::u16string charset = CharsetFromContentType(*content);
      if (!charset.empty()) return charset;
    }
  }
  return {};
}

Node* Document::ElementFromPoint(Point p) const {
  // Points outside the laid-out size give null; inside it, a miss falls back to the body.
  if (p.x < 0 || p.y < 0 || p.x >= content_width_ || p.y >= content_height_) return nullptr;
  if (Node* hit = HitTest(*root_, p)) return hit;
  return body_;
}

Node* Document::TextNodeAt(size_t index) const {
  // Relies on text_nodes_ being sorted by text_begin: the node just before the first one starting
  // after index is the only candidate. With spans [0,3) and [5,8), index 4 picks the first span,
  // fails 4 < 3 and gives null.
  auto it = std::upper_bound(text_nodes_.begin(), text_nodes_.end(), index,
                             [](size_t i, const Node* n) { return i < n->text_begin; });
  if (it == text_nodes_.begin()) return nullptr;
  Node* node = *(it - 1);
  return index < node->text_end ? node : nullptr;
}

Node* Document::ElementAroundRange(size_t begin, size_t end) const {
  if (end < begin) std::swap(begin, end);
  Node* first = TextNodeAt(begin);
  // An index on a break or on a space owned by no node finds no text node, so the character before
  // it is tried, then two past the start.
  if (!first && begin > 0) first = TextNodeAt(begin - 1);
  if (!first) first = TextNodeAt(std::min(begin + 2, text_.size()));  // after a block break
  Node* element = first ? first->parent() : body_;
  // Widen to the first element whose stream span covers the whole range.
  while (element && element->parent() &&
         !(element->text_begin <= begin && end <= element->text_end)) {
    element = element->parent();
  }
  return element ? element : body_;
}

Rect Document::RangeBox(size_t begin, size_t end) const {
  Rect box;
  for (Node* node : text_nodes_) {
    if (node->text_end <= begin || node->text_begin >= end) continue;
    for (const TextFragment& f : node->fragments) {
      const size_t from = std::max(begin, f.begin);
      const size_t to = std::min(end, f.end);
      if (from >= to) continue;
      // Splits a fragment's box evenly among its characters. A fragment [10,14) that is 28 pixels
      // wide from left 8 gives 7 per character, so the range [12,20) maps to pixels 22 to 36 of
      // that fragment.
      const int char_width =
          f.end > f.begin ? f.box.Width() / static_cast<int>(f.end - f.begin) : 0;
      const Rect part{f.box.left + static_cast<int>(from - f.begin) * char_width, f.box.top,
                      f.box.left + static_cast<int>(to - f.begin) * char_width, f.box.bottom};
      box = box.Union(part);
    }
  }
  return box;
}

std::u16string Document::InnerText(const Node& element) const {
  // Clamping keeps substr in range whatever the spans hold.
  size_t begin = std::min(element.text_begin, text_.size());
  size_t end = std::min(element.text_end, text_.size());
  while (begin < end && (text_[begin] == u'\r' || text_[begin] == u'\n')) ++begin;
  while (end > begin && (text_[end - 1] == u'\r' || text_[end - 1] == u'\n')) --end;
  return text_.substr(begin, end - begin);
}

void Document::SetLayoutResult(std::u16string text, std::vector<Node*> text_nodes, int width,
                               int height) {
  text_ = std::move(text);
  text_nodes_ = std::move(text_nodes);
  content_width_ = width;
  content_height_ = height;
}

}  // namespace standin::page
