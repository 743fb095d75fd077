// One node of a parsed page: an element or a run of text, with what layout gave it.
#ifndef TESSEL_TOOLS_STANDIN_CONTROL_PAGE_NODE_H_
#define TESSEL_TOOLS_STANDIN_CONTROL_PAGE_NODE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "geometry.h"

namespace standin::page {

enum class NodeType { kElement, kText };

struct Attribute {
  std::u16string name;  // lower case
  std::u16string value;
};

// A piece of a text node that layout put on one line: the characters [begin, end) of the
// document's text stream and the box they occupy.
struct TextFragment {
  size_t begin = 0;
  size_t end = 0;
  Rect box;
};

class Node {
 public:
  Node(NodeType type, std::u16string name_or_text);
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  [[nodiscard]] NodeType type() const noexcept { return type_; }
  [[nodiscard]] bool IsElement() const noexcept { return type_ == NodeType::kElement; }
  // Elements: the tag name in upper case ("A", "IFRAME").
  [[nodiscard]] const std::u16string& tag() const noexcept { return tag_; }
  [[nodiscard]] bool Is(std::u16string_view tag) const noexcept;
  // Text nodes: the text as written, character references decoded.
  [[nodiscard]] const std::u16string& text() const noexcept { return text_; }

  [[nodiscard]] const std::vector<Attribute>& attributes() const noexcept { return attributes_; }
  // The value of an attribute (name compared without regard to case), or null.
  [[nodiscard]] const std::u16string* FindAttribute(std::u16string_view name) const noexcept;
  void SetAttribute(std::u16string_view name, std::u16string value);

  [[nodiscard]] Node* parent() const noexcept { return parent_; }
  [[nodiscard]] const std::vector<std::unique_ptr<Node>>& children() const noexcept {
    return children_;
  }
  Node& AppendChild(std::unique_ptr<Node> child);

  // A number unique within the document, in document order.
  [[nodiscard]] uint32_t serial() const noexcept { return serial_; }
  void set_serial(uint32_t serial) noexcept { serial_ = serial; }

  // Layout results. A node that is not rendered (hidden, in the head) has an empty box.
  Rect box;
  bool rendered = false;
  std::vector<TextFragment> fragments;  // text nodes only
  // The characters of the text stream that this node (with its descendants) contributed.
  size_t text_begin = 0;
  size_t text_end = 0;
  // FRAME and IFRAME elements: their index among the document's frames.
  int frame_index = -1;

 private:
  NodeType type_;
  std::u16string tag_;
  std::u16string text_;
  std::vector<Attribute> attributes_;
  Node* parent_ = nullptr;
  std::vector<std::unique_ptr<Node>> children_;
  uint32_t serial_ = 0;
};

// ASCII case folding, enough for tag and attribute names.
[[nodiscard]] std::u16string AsciiUpper(std::u16string_view text);
[[nodiscard]] std::u16string AsciiLower(std::u16string_view text);
[[nodiscard]] bool EqualsIgnoringAsciiCase(std::u16string_view a, std::u16string_view b) noexcept;

}  // namespace standin::page

#endif  // TESSEL_TOOLS_STANDIN_CONTROL_PAGE_NODE_H_
