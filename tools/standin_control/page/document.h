// A parsed page: its node tree, the text stream that text ranges and find work on, and the
// lookups the document model needs (element at a point, element around a range).
#ifndef TESSEL_TOOLS_STANDIN_CONTROL_PAGE_DOCUMENT_H_
#define TESSEL_TOOLS_STANDIN_CONTROL_PAGE_DOCUMENT_H_

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "geometry.h"
#include "node.h"

namespace standin::page {

class Document {
 public:
  // root is the HTML element holding HEAD and BODY (or FRAMESET).
  explicit Document(std::unique_ptr<Node> root);
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  [[nodiscard]] Node& root() const noexcept { return *root_; }
  [[nodiscard]] Node* head() const noexcept { return head_; }
  // The BODY element, or the outermost FRAMESET of a frameset page.
  [[nodiscard]] Node* body() const noexcept { return body_; }
  [[nodiscard]] bool is_frameset() const noexcept { return body_ && body_->Is(u"FRAMESET"); }

  // The first TITLE element's text with white space collapsed and trimmed; empty when none.
  [[nodiscard]] std::u16string Title() const;
  // The charset a META element declares (charset="..." or an http-equiv Content-Type), or empty.
  [[nodiscard]] std::u16string MetaCharset() const;

  // Every element in document order, the root first.
  [[nodiscard]] const std::vector<Node*>& elements() const noexcept { return elements_; }
  // FRAME and IFRAME elements in document order; Node::frame_index is the position here.
  [[nodiscard]] const std::vector<Node*>& frames() const noexcept { return frames_; }

  // The text stream (set by layout): the rendered text of the body with white space collapsed,
  // "\r\n" between blocks and for BR; text of hidden elements is included, the head's is not.
  [[nodiscard]] const std::u16string& text() const noexcept { return text_; }
  // The size of the laid-out page (at least the viewport).
  [[nodiscard]] int content_width() const noexcept { return content_width_; }
  [[nodiscard]] int content_height() const noexcept { return content_height_; }

  // The innermost rendered element under a point of the page; the body for empty places, null
  // outside the page.
  [[nodiscard]] Node* ElementFromPoint(Point p) const;
  // The text node that contributed the character at index, or null (block breaks).
  [[nodiscard]] Node* TextNodeAt(size_t index) const;
  // The innermost element that contains the characters [begin, end).
  [[nodiscard]] Node* ElementAroundRange(size_t begin, size_t end) const;
  // The boxes of the characters [begin, end) united; empty when none of them is rendered.
  [[nodiscard]] Rect RangeBox(size_t begin, size_t end) const;
  // An element's text: its part of the stream, without leading or trailing breaks.
  [[nodiscard]] std::u16string InnerText(const Node& element) const;

  // Used by layout.
  void SetLayoutResult(std::u16string text, std::vector<Node*> text_nodes, int width, int height);

 private:
  std::unique_ptr<Node> root_;
  Node* head_ = nullptr;
  Node* body_ = nullptr;
  std::vector<Node*> elements_;
  std::vector<Node*> frames_;
  std::u16string text_;
  std::vector<Node*> text_nodes_;  // in stream order
  int content_width_ = 0;
  int content_height_ = 0;
};

}  // namespace standin::page

#endif  // TESSEL_TOOLS_STANDIN_CONTROL_PAGE_DOCUMENT_H_
