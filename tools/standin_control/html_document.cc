/*
 * Builds a frame's document from raw bytes and serves the document interfaces from it. Create
 * chooses a charset, decodes and parses the page, and the object then answers from that parsed
 * page plus side tables: element and window wrappers cached by node as uncounted pointers, style
 * values, and highlight records. Layout and scrolling keep the viewport size and scroll offset,
 * and they recurse into child frame documents once CreateFrames has made their browsers. Calls
 * that need the browser go through frame_ to the control; after Close clears frame_, they give
 * empty, failing or not-supported results.
 */
#include "html_document.h"

#include <wininet.h>

#include <algorithm>
#include <cmath>
#include <cwchar>

#include "base/win/com_ptr.h"
#include "base/win/scoped_bstr.h"
#include "base/win/scoped_handle.h"
#include "base/win/wide.h"
#include "call_log.h"
#include "dispatch_helpers.h"
#include "display_pointer.h"
#include "element_collection.h"
#include "frame.h"
#include "frame_browser.h"
#include "highlight_segment.h"
#include "html_element.h"
#include "html_location.h"
#include "html_style.h"
#include "html_window.h"
#include "markup_pointer.h"
#include "page_painter.h"
#include "render_style.h"
#include "text.h"
#include "text_range.h"
#include "tools/standin_control/page/html_parser.h"
#include "tools/standin_control/page/layout.h"
#include "url_util.h"
#include "web_browser_control.h"

namespace standin {

using base::win::AsU16;
using base::win::AsWide;
using base::win::ComPtr;
using base::win::MakeCom;
using base::win::ReturnBstr;
using base::win::ScopedFileHandle;
namespace {

// The class ID that GetClassID reports.
constexpr CLSID kClsidHtmlDocument = {
    0x25336920, 0x03f9, 0x11cf, {0x8f, 0xd0, 0x00, 0xaa, 0x00, 0x68, 0x6f, 0x13}};

// Lowercases each character with towlower, so style names become case-insensitive keys in styles_.
std::wstring Lower(std::wstring text) {
  for (wchar_t& c : text) c = static_cast<wchar_t>(::towlower(c));
  return text;
}

// Keeps, in document order, the page elements for which keep returns true; the collection getters
// below build on it.
std::vector<page::Node*> Filter(const page::Document& page, bool (*keep)(const page::Node&)) {
  std::vector<page::Node*> nodes;
  for (page::Node* e : page.elements()) {
    if (keep(*e)) nodes.push_back(e);
  }
  return nodes;
}

}  // namespace

// A given charset is kept if CodePageOfCharset knows it; otherwise a known META charset is used;
// otherwise windows-1252. E.g. charset "" with a known META value gives that value, and charset
// "bogus" with no META gives windows-1252.
ComPtr<HtmlDocument> HtmlDocument::Create(Frame* frame, std::wstring url, std::string source,
                                          std::wstring charset) {
  if (charset.empty() || CodePageOfCharset(charset) == 0) {
    // The page may name its charset itself: read it from a Latin-1 reading of the bytes.
    const std::wstring latin1 = DecodeBytes(source, L"iso-8859-1");
    // A Latin-1 decode maps every byte to one character, so an ASCII META tag can be read before
    // the real encoding is known.
    const std::u16string meta = page::ParseHtml(AsU16(latin1))->MetaCharset();
    if (!meta.empty() && CodePageOfCharset(AsWide(meta)) != 0) {
      charset = std::wstring(AsWide(meta));
    } else if (charset.empty() || CodePageOfCharset(charset) == 0) {
      charset = L"windows-1252";
    }
  }
  // The charset keeps the spelling the server or the page gave it ("WINDOWS-1251" stays so).
  const std::wstring text = DecodeBytes(source, charset);
  // The page is parsed again from the final decoding; the Latin-1 parse above served only to find
  // the META charset.
  auto page = page::ParseHtml(AsU16(text));
  return ComPtr<HtmlDocument>::Adopt(new HtmlDocument(frame, std::move(url), std::move(source),
                                                      std::move(charset), std::move(page)));
}

HtmlDocument::HtmlDocument(Frame* frame, std::wstring url, std::string source, std::wstring charset,
                           std::unique_ptr<page::Document> page)
    : frame_(frame),
      url_(std::move(url)),
      source_(std::move(source)),
      charset_(std::move(charset)),
      page_(std::move(page)) {}

HtmlDocument::~HtmlDocument() = default;

// Names and DISPIDs for late-bound callers; each getter ignores the flags and arguments and writes
// a string VARIANT.
std::span<const DispatchMember<HtmlDocument>> HtmlDocument::DispatchMembers() {
  static constexpr DispatchMember<HtmlDocument> kMembers[] = {
      {L"title", 1,
       [](HtmlDocument& d, WORD, DISPPARAMS&, VARIANT* out) {
         return ReturnStringVariant(d.title(), out);
       }},
      {L"URL", 2,
       [](HtmlDocument& d, WORD, DISPPARAMS&, VARIANT* out) {
         return ReturnStringVariant(d.url_, out);
       }},
      {L"charset", 3,
       [](HtmlDocument& d, WORD, DISPPARAMS&, VARIANT* out) {
         return ReturnStringVariant(d.charset_, out);
       }},
  };
  return kMembers;
}

// Answers the private kIidStandinDocument with the object's identity, which is how Unwrap
// recognises documents of this class.
void* HtmlDocument::QueryOther(REFIID iid) noexcept {
  return iid == kIidStandinDocument ? Identity() : nullptr;
}

// Null once Close has cleared frame_, so the callers below test it before use.
WebBrowserControl* HtmlDocument::control() const noexcept {
  return frame_ ? frame_->control() : nullptr;
}

// 0 when there is no control; in this file it only tags log entries.
int HtmlDocument::control_id() const noexcept {
  const WebBrowserControl* c = control();
  return c ? c->id() : 0;
}

// A title set through put_title wins over the page's TITLE, even when it was set to an empty
// string.
std::wstring HtmlDocument::title() const {
  if (title_set_) return title_override_;
  return std::wstring(AsWide(page_->Title()));
}

// A second call returns at once because frame_ is already null. Child FrameBrowsers are detached
// but stay in frames_, so FrameBrowserAt still returns them.
void HtmlDocument::Close() {
  if (!frame_) return;
  for (const ComPtr<FrameBrowser>& browser : frames_) browser->GetFrame().Detach();
  frame_ = nullptr;
  event_ = nullptr;
}

// Does nothing for a closed document or once frames exist. Frames are numbered by page order, with
// the parent path as prefix below the top: the third frame of frame "1" gets "1.2", and at the top
// it gets "2".
void HtmlDocument::CreateFrames() {
  if (!frame_ || !frames_.empty()) return;
  const std::vector<page::Node*>& elements = page_->frames();
  for (size_t i = 0; i < elements.size(); ++i) {
    const std::u16string* name = elements[i]->FindAttribute(u"name");
    const std::wstring path =
        (frame_->is_top() ? std::wstring() : frame_->path() + L".") + std::to_wstring(i);
    frames_.push_back(MakeCom<FrameBrowser>(
        frame_->control(), frame_, name ? std::wstring(AsWide(*name)) : std::wstring(), path));
  }
}

// Negative or past-the-end indexes give null.
FrameBrowser* HtmlDocument::FrameBrowserAt(int index) const noexcept {
  if (index < 0 || static_cast<size_t>(index) >= frames_.size()) return nullptr;
  return frames_[static_cast<size_t>(index)].Get();
}

// Negative sizes clamp to 0. The scroll is clamped again because the content size may have shrunk.
// Child documents get their element's box size; this relies on frames_[i] matching
// page_->frames()[i], as CreateFrames builds them.
void HtmlDocument::LayOut(int width, int height) {
  viewport_width_ = std::max(width, 0);
  viewport_height_ = std::max(height, 0);
  page::LayOutDocument(*page_, viewport_width_, viewport_height_);
  ScrollTo(scroll_.x, scroll_.y);
  // Frames take the size of their element.
  for (size_t i = 0; i < frames_.size(); ++i) {
    const page::Node* element = page_->frames()[i];
    if (HtmlDocument* child = frames_[i]->GetFrame().document()) {
      child->LayOut(element->box.Width(), element->box.Height());
    }
  }
}

// Clamps to 0 through content minus viewport: content height 1000 in a 600 viewport allows y from
// 0 to 400, so y 700 becomes 400. Content smaller than the viewport allows only 0.
void HtmlDocument::ScrollTo(int x, int y) {
  const int max_x = std::max(0, page_->content_width() - viewport_width_);
  const int max_y = std::max(0, page_->content_height() - viewport_height_);
  scroll_.x = std::clamp(x, 0, max_x);
  scroll_.y = std::clamp(y, 0, max_y);
}

// With to_top the box's top meets the viewport's top; otherwise its bottom meets the viewport's
// bottom, e.g. bottom 900 in a 600 viewport gives y 300 before clamping.
void HtmlDocument::ScrollIntoView(const page::Rect& box, bool to_top) {
  const int y = to_top ? box.top : box.bottom - viewport_height_;
  ScrollTo(scroll_.x, y);
  LogNote(control_id(), "ScrolledTo", LogFields().Add("x", scroll_.x).Add("y", scroll_.y));
  if (WebBrowserControl* c = control()) c->Repaint();
}

// Reads the value set through SetStyleValue first, then InlineStyleValue. wcstod takes the leading
// number and a trailing % divides it by 100, so "150%" and "1.5" both give 1.5. Unparsable, zero,
// negative or NaN values give 1, and the result is clamped to 0.1 through 10.
double HtmlDocument::BodyZoom() const {
  const page::Node* body = page_->body();
  if (!body) return 1.0;
  std::wstring value = StyleValue(*body, L"zoom");
  if (value.empty()) value = InlineStyleValue(*body, L"zoom");
  if (value.empty()) return 1.0;
  wchar_t* end = nullptr;
  double number = std::wcstod(value.c_str(), &end);
  if (end == value.c_str() || !(number > 0)) return 1.0;
  if (end && *end == L'%') number /= 100.0;
  return std::clamp(number, 0.1, 10.0);
}

// Only the top frame multiplies in the control's optical zoom percent: body zoom 1.5 with optical
// zoom 200 gives 3.0, and child frames use the body zoom alone.
double HtmlDocument::Scale() const {
  double scale = BodyZoom();
  if (frame_ && frame_->is_top()) {
    if (const WebBrowserControl* c = frame_->control()) {
      const ControlOptions& options = const_cast<WebBrowserControl*>(c)->options();
      if (options.has_optical_zoom) scale *= options.optical_zoom / 100.0;
    }
  }
  return scale;
}

page::Rect HtmlDocument::ToViewport(const page::Rect& box) const {
  const double scale = Scale();
  const auto map = [scale](int value, int scroll) {
    return static_cast<int>(std::lround((value - scroll) * scale));
  };
  return page::Rect{map(box.left, scroll_.x), map(box.top, scroll_.y), map(box.right, scroll_.x),
                    map(box.bottom, scroll_.y)};
}

// Returns the cached wrapper so repeated lookups give the same object; the map holds raw pointers,
// so the result is built from the stored pointer. Each new wrapper takes a counted reference to
// this document.
ComPtr<HtmlElement> HtmlDocument::ElementFor(page::Node* node) {
  if (!node) return nullptr;
  if (const auto it = elements_.find(node); it != elements_.end()) {
    return ComPtr<HtmlElement>(it->second);
  }
  ComPtr<HtmlElement> element = MakeCom<HtmlElement>(ComPtr<HtmlDocument>(this), *node);
  elements_[node] = element.Get();
  return element;
}

// Drops the cache entry, so a later ElementFor for this node makes a new wrapper.
void HtmlDocument::ForgetElement(const page::Node* node) noexcept { elements_.erase(node); }

// The same caching as ElementFor for the one window object; ForgetWindow clears it.
ComPtr<HtmlWindow> HtmlDocument::Window() {
  if (window_) return ComPtr<HtmlWindow>(window_);
  ComPtr<HtmlWindow> window = MakeCom<HtmlWindow>(ComPtr<HtmlDocument>(this));
  window_ = window.Get();
  return window;
}

void HtmlDocument::ForgetWindow() noexcept { window_ = nullptr; }

// Keys pair the node with the lowercased name, so "Zoom" and "zoom" share one entry; a missing
// entry reads as empty.
std::wstring HtmlDocument::StyleValue(const page::Node& node, const std::wstring& name) const {
  const auto it = styles_.find({&node, Lower(name)});
  return it == styles_.end() ? std::wstring() : it->second;
}

void HtmlDocument::SetStyleValue(const page::Node& node, const std::wstring& name,
                                 std::wstring value) {
  styles_[{&node, Lower(name)}] = std::move(value);
}

void HtmlDocument::Paint(HDC dc, POINT origin, const RECT& clip) const {
  PaintDocument(dc, *this, origin, clip);
}

// A null node gives S_OK with *out null, so callers see an absent element rather than an error.
HRESULT HtmlDocument::ReturnElement(page::Node* node, IHTMLElement** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!node) return S_OK;
  return ElementFor(node)->QueryInterface(__uuidof(IHTMLElement), reinterpret_cast<void**>(out));
}

// Detach hands the caller the reference MakeCom created; the collection holds the node list and a
// counted reference to this document.
HRESULT HtmlDocument::Collection(std::vector<page::Node*> nodes, IHTMLElementCollection** out) {
  if (!out) return E_POINTER;
  *out = MakeCom<ElementCollection>(ComPtr<HtmlDocument>(this), std::move(nodes)).Detach();
  return S_OK;
}

// The script object is the window's IDispatch.
HRESULT HtmlDocument::get_Script(IDispatch** out) {
  if (!out) return E_POINTER;
  return Window()->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(out));
}

HRESULT HtmlDocument::get_all(IHTMLElementCollection** out) {
  return Collection(page_->elements(), out);
}

HRESULT HtmlDocument::get_body(IHTMLElement** out) { return ReturnElement(page_->body(), out); }
// activeElement answers the body in every case.
HRESULT HtmlDocument::get_activeElement(IHTMLElement** out) {
  return ReturnElement(page_->body(), out);
}

HRESULT HtmlDocument::get_images(IHTMLElementCollection** out) {
  return Collection(Filter(*page_, [](const page::Node& n) { return n.Is(u"IMG"); }), out);
}

// Links are A or AREA elements that carry href; an A without href is left out.
HRESULT HtmlDocument::get_links(IHTMLElementCollection** out) {
  return Collection(Filter(*page_,
                           [](const page::Node& n) {
                             return (n.Is(u"A") || n.Is(u"AREA")) && n.FindAttribute(u"href");
                           }),
                    out);
}

// Anchors are A elements that carry a name attribute.
HRESULT HtmlDocument::get_anchors(IHTMLElementCollection** out) {
  return Collection(
      Filter(*page_, [](const page::Node& n) { return n.Is(u"A") && n.FindAttribute(u"name"); }),
      out);
}

HRESULT HtmlDocument::get_scripts(IHTMLElementCollection** out) {
  return Collection(Filter(*page_, [](const page::Node& n) { return n.Is(u"SCRIPT"); }), out);
}

// Takes on, off or inherit in any letter case. Inherit is stored as off but marks the mode as set,
// so get_designMode then reports Off. Every call is logged; rejected values change no state.
HRESULT HtmlDocument::put_designMode(BSTR value) {
  if (!value) return E_INVALIDARG;
  const std::wstring_view mode(value);
  LogCall(control_id(), "DesignMode", LogFields().Add("value", mode));
  if (EqualsNoCase(mode, L"on")) {
    design_mode_ = true;
  } else if (EqualsNoCase(mode, L"off") || EqualsNoCase(mode, L"inherit")) {
    design_mode_ = false;
  } else {
    return E_INVALIDARG;
  }
  design_mode_set_ = true;
  return S_OK;
}

// Reports Inherit until a put_designMode call has succeeded.
HRESULT HtmlDocument::get_designMode(BSTR* out) {
  if (!design_mode_set_) return ReturnBstr(std::wstring_view(L"Inherit"), out);
  return ReturnBstr(std::wstring_view(design_mode_ ? L"On" : L"Off"), out);
}

HRESULT HtmlDocument::get_frames(IHTMLFramesCollection2** out) {
  if (!out) return E_POINTER;
  return Window()->QueryInterface(__uuidof(IHTMLFramesCollection2), reinterpret_cast<void**>(out));
}

// A null BSTR sets an empty override. Only the top frame raises TitleChange on the control's
// events; frame documents change their title without an event.
HRESULT HtmlDocument::put_title(BSTR value) {
  title_override_ = value ? std::wstring(value, ::SysStringLen(value)) : std::wstring();
  title_set_ = true;
  if (frame_ && frame_->is_top()) {
    if (WebBrowserControl* c = control()) c->events().TitleChange(title_override_);
  }
  return S_OK;
}

HRESULT HtmlDocument::get_title(BSTR* out) { return ReturnBstr(title(), out); }

// A closed document reports complete; any state other than complete or interactive reads as
// loading.
HRESULT HtmlDocument::get_readyState(BSTR* out) {
  const READYSTATE state = frame_ ? frame_->ready_state() : READYSTATE_COMPLETE;
  const wchar_t* text = state == READYSTATE_COMPLETE      ? L"complete"
                        : state == READYSTATE_INTERACTIVE ? L"interactive"
                                                          : L"loading";
  return ReturnBstr(std::wstring_view(text), out);
}

// Each call makes a new location object.
HRESULT HtmlDocument::get_location(IHTMLLocation** out) {
  if (!out) return E_POINTER;
  *out = MakeCom<HtmlLocation>(ComPtr<HtmlDocument>(this)).Detach();
  return S_OK;
}

HRESULT HtmlDocument::get_referrer(BSTR* out) { return ReturnBstr(std::wstring_view(), out); }
HRESULT HtmlDocument::get_URL(BSTR* out) { return ReturnBstr(url_, out); }
HRESULT HtmlDocument::get_URLUnencoded(BSTR* out) { return ReturnBstr(url_, out); }

// The value is resolved against the current URL by CombineUrl before the frame navigates; a closed
// document fails.
HRESULT HtmlDocument::put_URL(BSTR value) {
  if (!frame_ || !value) return E_FAIL;
  NavigationRequest request;
  request.url = CombineUrl(url_, std::wstring(value));
  return frame_->Navigate(std::move(request));
}

// The host name comes from HtmlLocation::Split of the current URL.
HRESULT HtmlDocument::get_domain(BSTR* out) {
  return ReturnBstr(HtmlLocation::Split(url_).hostname, out);
}

// The first call, with no buffer, asks for the size and the second fills the buffer. The string is
// then cut at its first null, as the reported size can exceed the text. Any failure gives an empty
// string, which is still logged and returned.
HRESULT HtmlDocument::get_cookie(BSTR* out) {
  // What scripts read: through WinINet's cookie functions, as the real control does.
  DWORD size = 0;
  std::wstring cookies;
  if (::InternetGetCookieExW(url_.c_str(), nullptr, nullptr, &size, 0, nullptr) && size > 0) {
    cookies.resize(size);
    if (::InternetGetCookieExW(url_.c_str(), nullptr, cookies.data(), &size, 0, nullptr)) {
      cookies.resize(std::wcslen(cookies.c_str()));
    } else {
      cookies.clear();
    }
  }
  LogCall(control_id(), "DocumentCookieGet", LogFields().Add("url", url_).Add("value", cookies));
  return ReturnBstr(cookies, out);
}

// The result of InternetSetCookieExW is only logged; the method returns S_OK whatever it was.
HRESULT HtmlDocument::put_cookie(BSTR value) {
  if (!value) return E_INVALIDARG;
  const DWORD result = ::InternetSetCookieExW(url_.c_str(), nullptr, value, 0, 0);
  LogCall(control_id(), "DocumentCookieSet",
          LogFields().Add("url", url_).Add("value", value).Add("result", result));
  return S_OK;
}

HRESULT HtmlDocument::get_charset(BSTR* out) { return ReturnBstr(charset_, out); }

// Logging happens before the closed check, so a closed document logs the value and then fails;
// otherwise the frame's Recharset applies it.
HRESULT HtmlDocument::put_charset(BSTR value) {
  if (!value) return E_INVALIDARG;
  LogCall(control_id(), "DocumentCharsetPut", LogFields().Add("value", value));
  if (!frame_) return E_FAIL;
  frame_->Recharset(std::wstring(value));
  return S_OK;
}

HRESULT HtmlDocument::get_defaultCharset(BSTR* out) {
  return ReturnBstr(std::wstring_view(L"windows-1252"), out);
}

HRESULT HtmlDocument::get_mimeType(BSTR* out) {
  return ReturnBstr(std::wstring_view(L"HTML Document"), out);
}

HRESULT HtmlDocument::get_nameProp(BSTR* out) { return ReturnBstr(title(), out); }

HRESULT HtmlDocument::get_parentWindow(IHTMLWindow2** out) {
  if (!out) return E_POINTER;
  return Window()->QueryInterface(__uuidof(IHTMLWindow2), reinterpret_cast<void**>(out));
}

// E.g. x 10 with scroll x 200 looks up page x 210.
HRESULT HtmlDocument::elementFromPoint(LONG x, LONG y, IHTMLElement** out) {
  if (!out) return E_POINTER;
  // Client coordinates of the document's window: the page is scrolled, not zoomed, here.
  page::Node* node =
      page_->ElementFromPoint({static_cast<int>(x) + scroll_.x, static_cast<int>(y) + scroll_.y});
  return ReturnElement(node, out);
}

HRESULT HtmlDocument::toString(BSTR* out) {
  return ReturnBstr(std::wstring_view(L"[object]"), out);
}

HRESULT HtmlDocument::get_documentElement(IHTMLElement** out) {
  return ReturnElement(&page_->root(), out);
}

// Scans in document order; the first element whose id is exactly equal, with case, wins. A null id
// or no match gives S_OK with *out null.
HRESULT HtmlDocument::getElementById(BSTR id, IHTMLElement** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!id) return S_OK;
  for (page::Node* e : page_->elements()) {
    const std::u16string* value = e->FindAttribute(u"id");
    if (value && AsWide(*value) == std::wstring_view(id)) return ReturnElement(e, out);
  }
  return S_OK;
}

// "*" keeps every element; otherwise Is decides. A null out is caught in Collection.
HRESULT HtmlDocument::getElementsByTagName(BSTR tag, IHTMLElementCollection** out) {
  std::vector<page::Node*> nodes;
  const std::u16string_view name = tag ? AsU16(tag) : std::u16string_view();
  for (page::Node* e : page_->elements()) {
    if (name == u"*" || e->Is(name)) nodes.push_back(e);
  }
  return Collection(std::move(nodes), out);
}

// Compares exactly, with case; a null name gives an empty collection.
HRESULT HtmlDocument::getElementsByName(BSTR name, IHTMLElementCollection** out) {
  std::vector<page::Node*> nodes;
  for (page::Node* e : page_->elements()) {
    const std::u16string* value = e->FindAttribute(u"name");
    if (name && value && AsWide(*value) == std::wstring_view(name)) nodes.push_back(e);
  }
  return Collection(std::move(nodes), out);
}

HRESULT HtmlDocument::focus() {
  LogCall(control_id(), "DocumentFocus");
  return S_OK;
}

// True only when the focus window is the control's server window; a closed document reports false.
HRESULT HtmlDocument::hasFocus(VARIANT_BOOL* out) {
  if (!out) return E_POINTER;
  const WebBrowserControl* c = control();
  HWND focus = ::GetFocus();
  *out = (c && focus && focus == const_cast<WebBrowserControl*>(c)->windows().server())
             ? VARIANT_TRUE
             : VARIANT_FALSE;
  return S_OK;
}

// The text argument is ignored, and each call returns a new render style.
HRESULT HtmlDocument::createRenderStyle(BSTR, IHTMLRenderStyle** out) {
  if (!out) return E_POINTER;
  LogCall(control_id(), "createRenderStyle");
  *out = MakeCom<RenderStyle>().Detach();
  return S_OK;
}

HRESULT HtmlDocument::GetClassID(CLSID* clsid) {
  if (!clsid) return E_POINTER;
  *clsid = kClsidHtmlDocument;
  return S_OK;
}

// Writes the stored source bytes as received, not a serialisation of the parsed page;
// CREATE_ALWAYS replaces any existing file, and the remember flag is ignored.
HRESULT HtmlDocument::Save(LPCOLESTR path, WINBOOL) {
  if (!path) return E_INVALIDARG;
  LogCall(control_id(), "DocumentSave", LogFields().Add("path", path));
  const ScopedFileHandle file(::CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                            FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return HRESULT_FROM_WIN32(::GetLastError());
  DWORD written = 0;
  if (!::WriteFile(file.Get(), source_.data(), static_cast<DWORD>(source_.size()), &written,
                   nullptr) ||
      written != source_.size()) {
    return HRESULT_FROM_WIN32(::GetLastError());
  }
  return S_OK;
}

HRESULT HtmlDocument::GetCurFile(LPOLESTR* path) {
  if (path) *path = nullptr;
  return E_NOTIMPL;
}

// Commands go to the control; a closed document supports none.
HRESULT HtmlDocument::QueryStatus(const GUID* group, ULONG count, OLECMD* commands,
                                  OLECMDTEXT* text) {
  WebBrowserControl* c = control();
  return c ? c->QueryStatus(group, count, commands, text) : OLECMDERR_E_NOTSUPPORTED;
}

HRESULT HtmlDocument::Exec(const GUID* group, DWORD id, DWORD option, VARIANT* in, VARIANT* out) {
  WebBrowserControl* c = control();
  if (!c) return OLECMDERR_E_NOTSUPPORTED;
  // A counted reference keeps the control alive for the whole command, which may run code that
  // releases it; this document is passed along as the command's target.
  const ComPtr<WebBrowserControl> keep(c);
  return c->ExecCommand(group, id, option, in, out, this);
}

// Fails with *window null once closed or when the control has no server window.
HRESULT HtmlDocument::GetWindow(HWND* window) {
  if (!window) return E_POINTER;
  WebBrowserControl* c = control();
  *window = c ? c->windows().server() : nullptr;
  return *window ? S_OK : E_FAIL;
}

// IHTMLWindow2 as a service is answered by this document's window; other services go to the
// control, or fail with E_NOINTERFACE once closed.
HRESULT HtmlDocument::QueryService(REFGUID service, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (service == __uuidof(IHTMLWindow2)) return Window()->QueryInterface(iid, out);
  WebBrowserControl* c = control();
  return c ? c->QueryService(service, iid, out) : E_NOINTERFACE;
}

HRESULT HtmlDocument::CreateMarkupPointer(IMarkupPointer** out) {
  if (!out) return E_POINTER;
  *out = MakeCom<MarkupPointer>(ComPtr<HtmlDocument>(this)).Detach();
  return S_OK;
}

// Copies a text range's begin and end onto two markup pointers; an argument that is not one of
// this program's objects is rejected.
HRESULT HtmlDocument::MovePointersToRange(IHTMLTxtRange* range, IMarkupPointer* start,
                                          IMarkupPointer* end) {
  const TextRange* r = TextRange::Unwrap(range);
  MarkupPointer* first = MarkupPointer::Unwrap(start);
  MarkupPointer* last = MarkupPointer::Unwrap(end);
  if (!r || !first || !last) return E_INVALIDARG;
  first->MoveTo(r->begin());
  last->MoveTo(r->end());
  return S_OK;
}

// Both pointers must be positioned; the range takes their positions in the given order.
HRESULT HtmlDocument::MoveRangeToPointers(IMarkupPointer* start, IMarkupPointer* end,
                                          IHTMLTxtRange* range) {
  TextRange* r = TextRange::Unwrap(range);
  const MarkupPointer* first = MarkupPointer::Unwrap(start);
  const MarkupPointer* last = MarkupPointer::Unwrap(end);
  if (!r || !first || !last || !first->positioned() || !last->positioned()) return E_INVALIDARG;
  r->Set(first->position(), last->position());
  return S_OK;
}

HRESULT HtmlDocument::CreateDisplayPointer(IDisplayPointer** out) {
  if (!out) return E_POINTER;
  *out = MakeCom<DisplayPointer>(ComPtr<HtmlDocument>(this)).Detach();
  return S_OK;
}

// Begin and end are stored sorted, so pointers given in reverse still give begin no greater than
// end. Ids come from next_highlight_id_ and are not reused in this document. Without a render
// style the colours stay empty and the priority 0. The record keeps the segment uncounted; the
// caller receives the reference MakeCom created.
HRESULT HtmlDocument::AddSegment(IDisplayPointer* start, IDisplayPointer* end,
                                 IHTMLRenderStyle* style, IHighlightSegment** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  const DisplayPointer* first = DisplayPointer::Unwrap(start);
  const DisplayPointer* last = DisplayPointer::Unwrap(end);
  const RenderStyle* render = RenderStyle::Unwrap(style);
  if (!first || !last || !first->positioned() || !last->positioned()) return E_INVALIDARG;
  HighlightRecord record;
  record.id = next_highlight_id_++;
  record.begin = std::min(first->position(), last->position());
  record.end = std::max(first->position(), last->position());
  if (render) {
    record.background = render->background();
    record.color = render->text_color();
    record.priority = render->priority();
  }
  ComPtr<HighlightSegment> segment =
      MakeCom<HighlightSegment>(ComPtr<HtmlDocument>(this), record.id);
  record.segment = static_cast<IHighlightSegment*>(segment.Get());
  // The logged text is clamped to the page text: begin 5 and end 50 on 20 characters logs
  // characters 5 through 20, and positions past the end log an empty string.
  const std::u16string& text = page_->text();
  LogCall(control_id(), "AddSegment",
          LogFields()
              .Add("id", record.id)
              .Add("begin", record.begin)
              .Add("end", record.end)
              .Add("text",
                   AsWide(std::u16string_view(text).substr(
                       std::min(record.begin, text.size()),
                       std::min(record.end, text.size()) - std::min(record.begin, text.size()))))
              .Add("background", record.background)
              .Add("color", record.color)
              .Add("priority", record.priority)
              .Add("decoration", render ? render->decoration() : std::wstring())
              .Add("default_selection", render ? render->default_selection() : std::wstring()));
  highlights_.push_back(std::move(record));
  if (WebBrowserControl* c = control()) c->Repaint();
  *out = segment.Detach();
  return S_OK;
}

// Sorts the new positions as AddSegment does; an unknown id gives E_INVALIDARG, and no repaint is
// requested.
HRESULT HtmlDocument::MoveSegmentToPointers(IHighlightSegment* segment, IDisplayPointer* start,
                                            IDisplayPointer* end) {
  const HighlightSegment* s = HighlightSegment::Unwrap(segment);
  const DisplayPointer* first = DisplayPointer::Unwrap(start);
  const DisplayPointer* last = DisplayPointer::Unwrap(end);
  if (!s || !first || !last) return E_INVALIDARG;
  for (HighlightRecord& record : highlights_) {
    if (record.id == s->id()) {
      record.begin = std::min(first->position(), last->position());
      record.end = std::max(first->position(), last->position());
      LogCall(control_id(), "MoveSegment", LogFields().Add("id", record.id));
      return S_OK;
    }
  }
  return E_INVALIDARG;
}

// Erases the record with the segment's id and repaints; the segment object itself stays alive, and
// its GetPointers then finds no record.
HRESULT HtmlDocument::RemoveSegment(IHighlightSegment* segment) {
  const HighlightSegment* s = HighlightSegment::Unwrap(segment);
  if (!s) return E_INVALIDARG;
  const auto it = std::find_if(highlights_.begin(), highlights_.end(),
                               [&](const HighlightRecord& r) { return r.id == s->id(); });
  if (it == highlights_.end()) return E_INVALIDARG;
  LogCall(control_id(), "RemoveSegment", LogFields().Add("id", it->id));
  highlights_.erase(it);
  if (WebBrowserControl* c = control()) c->Repaint();
  return S_OK;
}

// The bounds' top-left becomes the paint origin and the bounds are also the clip; the device,
// window-bounds and callback arguments are ignored.
HRESULT HtmlDocument::Draw(DWORD aspect, LONG, void*, DVTARGETDEVICE*, HDC, HDC dc, LPCRECTL bounds,
                           LPCRECTL, WINBOOL(STDMETHODCALLTYPE*)(ULONG_PTR), ULONG_PTR) {
  if (!dc || !bounds) return E_INVALIDARG;
  LogCall(control_id(), "DocumentDraw",
          LogFields()
              .Add("aspect", aspect)
              .Add("width", bounds->right - bounds->left)
              .Add("height", bounds->bottom - bounds->top));
  const RECT clip{bounds->left, bounds->top, bounds->right, bounds->bottom};
  Paint(dc, POINT{bounds->left, bounds->top}, clip);
  return S_OK;
}

}  // namespace standin
