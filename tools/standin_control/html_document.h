// The document of one frame: the IHTMLDocument2/3/4 the host reads (title, URL, charset, body,
// all, frames, parentWindow, location, elementFromPoint, createRenderStyle), its command target
// (view source, encodings), saving to a file, drawing, and the markup, display and highlight
// services that find-in-page uses. The parsed page behind it never changes; a new load makes a
// new document, and the old one is closed (it keeps answering, without a frame).
#ifndef TESSEL_TOOLS_STANDIN_CONTROL_HTML_DOCUMENT_H_
#define TESSEL_TOOLS_STANDIN_CONTROL_HTML_DOCUMENT_H_

#include <docobj.h>
#include <mshtml.h>
#include <windows.h>

#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "com_class.h"
#include "com_ptr.h"
#include "com_stubs.h"
#include "guids.h"
#include "tools/standin_control/page/document.h"

namespace standin {

class Frame;
class FrameBrowser;
class HtmlElement;
class HtmlEventObject;
class HtmlWindow;
class WebBrowserControl;

// A highlight the host added through IHighlightRenderingServices.
struct HighlightRecord {
  int id = 0;
  size_t begin = 0;  // text stream positions
  size_t end = 0;
  std::wstring background;  // textBackgroundColor, as given
  std::wstring color;       // textColor
  long priority = 0;
  IUnknown* segment = nullptr;  // the segment object, not counted (identity only)
};

class HtmlDocument final
    : public DispatchClass<HtmlDocument, Stubs<IHTMLDocument2>, Stubs<IHTMLDocument3>,
                           Stubs<IHTMLDocument4>, Stubs<IPersistFile>, Stubs<IOleCommandTarget>,
                           IOleWindow, IServiceProvider, Stubs<IMarkupServices>,
                           Stubs<IDisplayServices>, Stubs<IHighlightRenderingServices>,
                           Stubs<IViewObject2>> {
 public:
  // Parses source (decoded with charset, or the page's META charset, or windows-1252).
  [[nodiscard]] static ComPtr<HtmlDocument> Create(Frame* frame, std::wstring url,
                                                   std::string source, std::wstring charset);
  static std::span<const DispatchMember<HtmlDocument>> DispatchMembers();
  // The implementation behind a document interface of ours, or null.
  [[nodiscard]] static HtmlDocument* Unwrap(IUnknown* object) noexcept {
    return UnwrapAs<HtmlDocument, Stubs<IHTMLDocument2>>(object, kIidStandinDocument);
  }

  [[nodiscard]] page::Document& page() const noexcept { return *page_; }
  [[nodiscard]] const std::wstring& url() const noexcept { return url_; }
  // An in-page navigation changed the fragment.
  void SetUrl(std::wstring url) { url_ = std::move(url); }
  [[nodiscard]] const std::wstring& charset() const noexcept { return charset_; }
  [[nodiscard]] const std::string& source() const noexcept { return source_; }
  [[nodiscard]] std::wstring title() const;
  [[nodiscard]] Frame* frame() const noexcept { return frame_; }
  [[nodiscard]] WebBrowserControl* control() const noexcept;
  [[nodiscard]] bool closed() const noexcept { return frame_ == nullptr; }
  // Navigated away from: child frames are detached, the frame forgotten.
  void Close();

  // The FrameBrowser of the page's frame number index (FRAME / IFRAME order).
  [[nodiscard]] FrameBrowser* FrameBrowserAt(int index) const noexcept;
  [[nodiscard]] int frame_count() const noexcept { return static_cast<int>(frames_.size()); }
  // Makes the frame objects for the page's FRAME and IFRAME elements (after the commit).
  void CreateFrames();

  // Layout for a viewport of this size (pixels at 100%).
  void LayOut(int width, int height);
  [[nodiscard]] int viewport_width() const noexcept { return viewport_width_; }
  [[nodiscard]] int viewport_height() const noexcept { return viewport_height_; }
  [[nodiscard]] POINT scroll() const noexcept { return scroll_; }
  void ScrollTo(int x, int y);
  // Scrolls so that box (page coordinates) is at the top of the viewport.
  void ScrollIntoView(const page::Rect& box, bool to_top);
  // The body's style zoom ("150%", "1.5") as a factor; 1 when none.
  [[nodiscard]] double BodyZoom() const;
  // The scale from page pixels to the document's viewport: body zoom, and the control's optical
  // zoom for the top level.
  [[nodiscard]] double Scale() const;
  // A box of the page in the viewport's coordinates (scrolled and scaled).
  [[nodiscard]] page::Rect ToViewport(const page::Rect& box) const;

  [[nodiscard]] ComPtr<HtmlElement> ElementFor(page::Node* node);
  void ForgetElement(const page::Node* node) noexcept;
  [[nodiscard]] ComPtr<HtmlWindow> Window();
  void ForgetWindow() noexcept;
  // window.event while the control asks its container about a message or a script error.
  void SetEvent(HtmlEventObject* event) noexcept { event_ = event; }
  [[nodiscard]] HtmlEventObject* event() const noexcept { return event_; }

  // Inline style values by element (IHTMLStyle), kept for the document's life.
  [[nodiscard]] std::wstring StyleValue(const page::Node& node, const std::wstring& name) const;
  void SetStyleValue(const page::Node& node, const std::wstring& name, std::wstring value);

  [[nodiscard]] const std::vector<HighlightRecord>& highlights() const noexcept {
    return highlights_;
  }
  [[nodiscard]] bool design_mode() const noexcept { return design_mode_; }

  // Draws the page (and its frames' pages) with its top-left corner at origin.
  void Paint(HDC dc, POINT origin, const RECT& clip) const;

  // IHTMLDocument
  HRESULT STDMETHODCALLTYPE get_Script(IDispatch** out) override;
  // IHTMLDocument2
  HRESULT STDMETHODCALLTYPE get_all(IHTMLElementCollection** out) override;
  HRESULT STDMETHODCALLTYPE get_body(IHTMLElement** out) override;
  HRESULT STDMETHODCALLTYPE get_activeElement(IHTMLElement** out) override;
  HRESULT STDMETHODCALLTYPE get_images(IHTMLElementCollection** out) override;
  HRESULT STDMETHODCALLTYPE get_links(IHTMLElementCollection** out) override;
  HRESULT STDMETHODCALLTYPE get_anchors(IHTMLElementCollection** out) override;
  HRESULT STDMETHODCALLTYPE get_scripts(IHTMLElementCollection** out) override;
  HRESULT STDMETHODCALLTYPE put_designMode(BSTR value) override;
  HRESULT STDMETHODCALLTYPE get_designMode(BSTR* out) override;
  HRESULT STDMETHODCALLTYPE get_frames(IHTMLFramesCollection2** out) override;
  HRESULT STDMETHODCALLTYPE put_title(BSTR value) override;
  HRESULT STDMETHODCALLTYPE get_title(BSTR* out) override;
  HRESULT STDMETHODCALLTYPE get_readyState(BSTR* out) override;
  HRESULT STDMETHODCALLTYPE get_location(IHTMLLocation** out) override;
  HRESULT STDMETHODCALLTYPE get_referrer(BSTR* out) override;
  HRESULT STDMETHODCALLTYPE get_URL(BSTR* out) override;
  HRESULT STDMETHODCALLTYPE put_URL(BSTR value) override;
  HRESULT STDMETHODCALLTYPE get_domain(BSTR* out) override;
  HRESULT STDMETHODCALLTYPE get_cookie(BSTR* out) override;
  HRESULT STDMETHODCALLTYPE put_cookie(BSTR value) override;
  HRESULT STDMETHODCALLTYPE get_charset(BSTR* out) override;
  HRESULT STDMETHODCALLTYPE put_charset(BSTR value) override;
  HRESULT STDMETHODCALLTYPE get_defaultCharset(BSTR* out) override;
  HRESULT STDMETHODCALLTYPE get_mimeType(BSTR* out) override;
  HRESULT STDMETHODCALLTYPE get_nameProp(BSTR* out) override;
  HRESULT STDMETHODCALLTYPE get_parentWindow(IHTMLWindow2** out) override;
  HRESULT STDMETHODCALLTYPE elementFromPoint(LONG x, LONG y, IHTMLElement** out) override;
  HRESULT STDMETHODCALLTYPE toString(BSTR* out) override;
  // IHTMLDocument3
  HRESULT STDMETHODCALLTYPE get_documentElement(IHTMLElement** out) override;
  HRESULT STDMETHODCALLTYPE getElementById(BSTR id, IHTMLElement** out) override;
  HRESULT STDMETHODCALLTYPE getElementsByTagName(BSTR tag, IHTMLElementCollection** out) override;
  HRESULT STDMETHODCALLTYPE getElementsByName(BSTR name, IHTMLElementCollection** out) override;
  // IHTMLDocument4
  HRESULT STDMETHODCALLTYPE focus() override;
  HRESULT STDMETHODCALLTYPE hasFocus(VARIANT_BOOL* out) override;
  HRESULT STDMETHODCALLTYPE createRenderStyle(BSTR text, IHTMLRenderStyle** out) override;
  HRESULT STDMETHODCALLTYPE get_URLUnencoded(BSTR* out) override;
  // IPersist, IPersistFile
  HRESULT STDMETHODCALLTYPE GetClassID(CLSID* clsid) override;
  HRESULT STDMETHODCALLTYPE IsDirty() override { return S_FALSE; }
  HRESULT STDMETHODCALLTYPE Save(LPCOLESTR path, WINBOOL remember) override;
  HRESULT STDMETHODCALLTYPE GetCurFile(LPOLESTR* path) override;
  // IOleCommandTarget
  HRESULT STDMETHODCALLTYPE QueryStatus(const GUID* group, ULONG count, OLECMD* commands,
                                        OLECMDTEXT* text) override;
  HRESULT STDMETHODCALLTYPE Exec(const GUID* group, DWORD id, DWORD option, VARIANT* in,
                                 VARIANT* out) override;
  // IOleWindow: the server window
  HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override;
  HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  // IServiceProvider
  HRESULT STDMETHODCALLTYPE QueryService(REFGUID service, REFIID iid, void** out) override;
  // IMarkupServices
  HRESULT STDMETHODCALLTYPE CreateMarkupPointer(IMarkupPointer** out) override;
  HRESULT STDMETHODCALLTYPE MovePointersToRange(IHTMLTxtRange* range, IMarkupPointer* start,
                                                IMarkupPointer* end) override;
  HRESULT STDMETHODCALLTYPE MoveRangeToPointers(IMarkupPointer* start, IMarkupPointer* end,
                                                IHTMLTxtRange* range) override;
  // IDisplayServices
  HRESULT STDMETHODCALLTYPE CreateDisplayPointer(IDisplayPointer** out) override;
  // IHighlightRenderingServices
  HRESULT STDMETHODCALLTYPE AddSegment(IDisplayPointer* start, IDisplayPointer* end,
                                       IHTMLRenderStyle* style, IHighlightSegment** out) override;
  HRESULT STDMETHODCALLTYPE MoveSegmentToPointers(IHighlightSegment* segment,
                                                  IDisplayPointer* start,
                                                  IDisplayPointer* end) override;
  HRESULT STDMETHODCALLTYPE RemoveSegment(IHighlightSegment* segment) override;
  // IViewObject2 (what OleDraw uses for page pictures)
  HRESULT STDMETHODCALLTYPE Draw(DWORD aspect, LONG index, void* aspect_info,
                                 DVTARGETDEVICE* device, HDC target_dc, HDC dc, LPCRECTL bounds,
                                 LPCRECTL window_bounds,
                                 WINBOOL(STDMETHODCALLTYPE* cont)(ULONG_PTR),
                                 ULONG_PTR cont_arg) override;

 protected:
  void* QueryOther(REFIID iid) noexcept override;

 private:
  HtmlDocument(Frame* frame, std::wstring url, std::string source, std::wstring charset,
               std::unique_ptr<page::Document> page);
  ~HtmlDocument() override;
  [[nodiscard]] int control_id() const noexcept;
  HRESULT Collection(std::vector<page::Node*> nodes, IHTMLElementCollection** out);
  HRESULT ReturnElement(page::Node* node, IHTMLElement** out);

  Frame* frame_;
  std::wstring url_;
  std::string source_;
  std::wstring charset_;
  std::unique_ptr<page::Document> page_;
  std::vector<ComPtr<FrameBrowser>> frames_;
  std::map<const page::Node*, HtmlElement*> elements_;  // wrappers alive, not counted
  HtmlWindow* window_ = nullptr;                        // not counted
  HtmlEventObject* event_ = nullptr;                    // not counted, set during a call
  std::map<std::pair<const page::Node*, std::wstring>, std::wstring> styles_;
  std::vector<HighlightRecord> highlights_;
  int next_highlight_id_ = 1;
  int viewport_width_ = 0;
  int viewport_height_ = 0;
  POINT scroll_{};
  bool design_mode_ = false;
  bool design_mode_set_ = false;
  std::wstring title_override_;
  bool title_set_ = false;
};

}  // namespace standin

#endif  // TESSEL_TOOLS_STANDIN_CONTROL_HTML_DOCUMENT_H_
