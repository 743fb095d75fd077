/*
 * Builds the node tree in one pass over the tokenizer's output, keeping a stack of open elements
 * whose bottom is always the body. Before a body exists, head elements go into the implied head
 * and white space is dropped; any other content creates the body implicitly. End tags, and starts
 * of paragraph closers or list items, close the nearest open element of the matching name with
 * everything opened inside it. Run adds an empty body if the tokens never produced one.
 */
#include "html_parser.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "html_tokenizer.h"

namespace standin::page {
namespace {

constexpr std::u16string_view kVoidElements[] = {
    u"area", u"base", u"br",    u"col",    u"embed", u"hr",  u"img",   u"input",
    u"link", u"meta", u"param", u"source", u"track", u"wbr", u"frame", u"keygen"};

constexpr std::u16string_view kHeadElements[] = {u"title",  u"meta",  u"link",
                                                 u"script", u"style", u"base"};

// Starting one of these closes an open paragraph.
constexpr std::u16string_view kParagraphClosers[] = {
    u"p",  u"div", u"h1",  u"h2", u"h3",    u"h4",   u"h5",         u"h6",     u"ul",
    u"ol", u"dl",  u"pre", u"hr", u"table", u"form", u"blockquote", u"center", u"address"};

template <size_t N>
bool OneOf(std::u16string_view name, const std::u16string_view (&list)[N]) {
  return std::find(std::begin(list), std::end(list), name) != std::end(list);
}

bool IsWhitespaceOnly(std::u16string_view text) {
  return std::all_of(text.begin(), text.end(), [](char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
  });
}

class TreeBuilder {
 public:
  // The root and head exist from the start, so a document has both even when the markup names
  // neither.
  TreeBuilder() : root_(std::make_unique<Node>(NodeType::kElement, u"html")) {
    head_ = &root_->AppendChild(std::make_unique<Node>(NodeType::kElement, u"head"));
  }

  std::unique_ptr<Document> Run(std::vector<HtmlToken> tokens) {
    for (HtmlToken& token : tokens) {
      switch (token.kind) {
        case HtmlToken::Kind::kStartTag:
          StartTag(token);
          break;
        case HtmlToken::Kind::kEndTag:
          EndTag(token.name);
          break;
        case HtmlToken::Kind::kText:
          Text(std::move(token.text));
          break;
      }
    }
    EnsureBody();
    return std::make_unique<Document>(std::move(root_));
  }

 private:
  static std::unique_ptr<Node> MakeElement(const HtmlToken& token) {
    auto node = std::make_unique<Node>(NodeType::kElement, token.name);
    for (const Attribute& a : token.attributes) node->SetAttribute(a.name, a.value);
    return node;
  }

  // Attributes already on the node win; a repeated html or body tag only adds new ones.
  static void MergeAttributes(Node& node, const HtmlToken& token) {
    for (const Attribute& a : token.attributes) {
      if (!node.FindAttribute(a.name)) node.SetAttribute(a.name, a.value);
    }
  }

  void EnsureBody() {
    if (body_) return;
    body_ = &root_->AppendChild(std::make_unique<Node>(NodeType::kElement, u"body"));
    open_.assign(1, body_);
  }

  Node& Current() { return open_.empty() ? *head_ : *open_.back(); }

  void StartTag(const HtmlToken& token) {
    const std::u16string& name = token.name;
    // A second tag for the root, head or body never makes a new element; a head start tag is
    // dropped entirely.
    if (name == u"html") {
      MergeAttributes(*root_, token);
      return;
    }
    if (name == u"head") return;
    if (name == u"body") {
      if (body_) {
        MergeAttributes(*body_, token);
        return;
      }
      body_ = &root_->AppendChild(MakeElement(token));
      open_.assign(1, body_);
      return;
    }
    // FRAMESET becomes the body only when it comes first; after a body it is appended as an
    // ordinary element.
    if (name == u"frameset" && !body_) {
      body_ = &root_->AppendChild(MakeElement(token));
      open_.assign(1, body_);
      return;
    }
    // Head elements stay in the head only until the body starts; after that they are ordinary body
    // content.
    if (!body_ && OneOf(name, kHeadElements)) {
      Node& element = head_->AppendChild(MakeElement(token));
      // The raw text of TITLE, SCRIPT and STYLE follows as the next token; keep it inside.
      if (!OneOf(name, kVoidElements)) head_text_target_ = &element;
      return;
    }
    EnsureBody();
    if (OneOf(name, kParagraphClosers)) CloseIfOpen(u"P");
    if (name == u"li") CloseIfOpen(u"LI");
    Node& element = Current().AppendChild(MakeElement(token));
    if (!OneOf(name, kVoidElements) && !token.self_closing) open_.push_back(&element);
  }

  // Closes the nearest open element with this tag and everything inside it, when one is open.
  void CloseIfOpen(std::u16string_view tag) {
    // The loop stops above index 0, so the body is never closed; an end tag with no open match is
    // ignored.
    for (size_t i = open_.size(); i > 1; --i) {
      if (open_[i - 1]->Is(tag)) {
        open_.resize(i - 1);
        return;
      }
    }
  }

  void EndTag(const std::u16string& name) {
    // The first end tag after a head raw-text element ends it, whatever its name.
    if (head_text_target_) {
      head_text_target_ = nullptr;
      return;
    }
    if (name == u"html" || name == u"body" || name == u"head") return;
    CloseIfOpen(name);
  }

  void Text(std::u16string text) {
    if (head_text_target_) {
      head_text_target_->AppendChild(std::make_unique<Node>(NodeType::kText, std::move(text)));
      return;
    }
    // White space before the body, or directly in a frameset, creates no text node; other text
    // forces the body.
    if (!body_ && IsWhitespaceOnly(text)) return;
    if (is_frameset() && IsWhitespaceOnly(text)) return;
    EnsureBody();
    Current().AppendChild(std::make_unique<Node>(NodeType::kText, std::move(text)));
  }

  bool is_frameset() const { return body_ && body_->Is(u"FRAMESET"); }

  std::unique_ptr<Node> root_;
  Node* head_ = nullptr;
  Node* body_ = nullptr;
  Node* head_text_target_ = nullptr;
  std::vector<Node*> open_;  // open elements below the root, body first
};

}  // namespace

std::unique_ptr<Document> ParseHtml(std::u16string_view html) {
  return TreeBuilder().Run(TokenizeHtml(html));
}

}  // namespace standin::page
