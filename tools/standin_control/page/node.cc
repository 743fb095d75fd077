/*
 * Stores one parsed node and keeps its names in fixed case. Element tags are upper-cased once at
 * construction, and attribute names are lower-cased when first added, so lookups compare with
 * EqualsIgnoringAsciiCase. Children are owned through unique_ptr, and AppendChild sets each
 * child's back pointer to its parent.
 */
#include "node.h"

#include <utility>

namespace standin::page {
namespace {

char16_t UpperAscii(char16_t c) noexcept { return c >= u'a' && c <= u'z' ? c - u'a' + u'A' : c; }
char16_t LowerAscii(char16_t c) noexcept { return c >= u'A' && c <= u'Z' ? c - u'A' + u'a' : c; }

}  // namespace

// Only elements get a tag. A text node keeps tag_ empty, and an element keeps text_ empty.
Node::Node(NodeType type, std::u16string name_or_text) : type_(type) {
  if (type == NodeType::kElement) {
    tag_ = AsciiUpper(name_or_text);
  } else {
    text_ = std::move(name_or_text);
  }
}

bool Node::Is(std::u16string_view tag) const noexcept {
  return IsElement() && EqualsIgnoringAsciiCase(tag_, tag);
}

const std::u16string* Node::FindAttribute(std::u16string_view name) const noexcept {
  for (const Attribute& a : attributes_) {
    if (EqualsIgnoringAsciiCase(a.name, name)) return &a.value;
  }
  return nullptr;
}

// An existing attribute keeps its position and stored name and only takes the new value; a new one
// is appended with its name lower-cased.
void Node::SetAttribute(std::u16string_view name, std::u16string value) {
  for (Attribute& a : attributes_) {
    if (EqualsIgnoringAsciiCase(a.name, name)) {
      a.value = std::move(value);
      return;
    }
  }
  attributes_.push_back({AsciiLower(name), std::move(value)});
}

Node& Node::AppendChild(std::unique_ptr<Node> child) {
  child->parent_ = this;
  children_.push_back(std::move(child));
  return *children_.back();
}

std::u16string AsciiUpper(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out) c = UpperAscii(c);
  return out;
}

std::u16string AsciiLower(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out) c = LowerAscii(c);
  return out;
}

// Differing lengths fail at once; otherwise only A-Z fold, so u"É" and u"é" compare unequal.
bool EqualsIgnoringAsciiCase(std::u16string_view a, std::u16string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

}  // namespace standin::page
