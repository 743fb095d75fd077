/*
 * Collects a page's documents for searching. List starts at the top document, and Add walks its
 * frames collection depth first, adding each document before the documents of its frames, within a
 * depth bound and a count bound. FrameDocument reaches a frame's document through the window
 * object, or else through the browser service behind the frame. IndexOf finds a document in such a
 * list by COM identity, and BodyTextRange gives the range over a body that the searches run on.
 */
#include "embedding/win/page_documents.h"

#include <exdisp.h>

#include "base/win/scoped_variant.h"

namespace page_documents {

namespace {

using base::win::ComPtr;

// The top document is depth 0. Documents at depth 16 are listed, but their frames are not.
constexpr int kMaxDepth = 16;
constexpr std::size_t kMaxDocuments = 256;

// A frame's document. A frame of another site refuses its document to the window object; its
// own browser object still gives it.
ComPtr<IHTMLDocument2> FrameDocument(IDispatch* frame) {
  const ComPtr<IDispatch> frame_object(frame);
  if (const auto window = frame_object.As<IHTMLWindow2>()) {
    ComPtr<IHTMLDocument2> document;
    if (SUCCEEDED(window->get_document(document.Put())) && document) return document;
  }
  // The fallback asks the frame's service provider for the browser object behind it.
  const auto services = frame_object.As<IServiceProvider>();
  if (!services) return nullptr;
  ComPtr<IWebBrowser2> browser;
  if (FAILED(services->QueryService(IID_IWebBrowserApp, IID_IWebBrowser2, browser.PutVoid())) ||
      !browser) {
    return nullptr;
  }
  ComPtr<IDispatch> document;
  if (FAILED(browser->get_Document(document.Put())) || !document) return nullptr;
  return document.As<IHTMLDocument2>();
}

void Add(const ComPtr<IHTMLDocument2>& document, int depth,
         std::vector<ComPtr<IHTMLDocument2>>& out) {
  // Checked here as well as in the loop below, so no path adds a document past kMaxDocuments.
  if (out.size() >= kMaxDocuments) return;
  out.push_back(document);
  if (depth >= kMaxDepth) return;
  ComPtr<IHTMLFramesCollection2> frames;
  if (FAILED(document->get_frames(frames.Put())) || !frames) return;
  LONG count = 0;
  if (FAILED(frames->get_length(&count))) return;
  for (LONG i = 0; i < count && out.size() < kMaxDocuments; ++i) {
    // A VT_I4 holds nothing that needs freeing, so a plain VARIANT serves as the index.
    VARIANT index;
    V_VT(&index) = VT_I4;
    V_I4(&index) = i;
    base::win::ScopedVariant item;
    // A frame whose item call fails, or that is no dispatch object, is skipped; the rest of the
    // collection is still walked.
    if (FAILED(frames->item(&index, item.Put()))) continue;
    if (item.Type() != VT_DISPATCH || !V_DISPATCH(item.Get())) continue;
    if (const auto frame_document = FrameDocument(V_DISPATCH(item.Get()))) {
      Add(frame_document, depth + 1, out);
    }
  }
}

}  // namespace

std::vector<ComPtr<IHTMLDocument2>> List(IDispatch* top) {
  std::vector<ComPtr<IHTMLDocument2>> documents;
  if (!top) return documents;
  if (const auto document = ComPtr<IDispatch>(top).As<IHTMLDocument2>()) {
    Add(document, 0, documents);
  }
  return documents;
}

// documents.size() means "not found", and also answers a null document.
std::size_t IndexOf(const std::vector<ComPtr<IHTMLDocument2>>& documents, IUnknown* document) {
  if (!document) return documents.size();
  for (std::size_t i = 0; i < documents.size(); ++i) {
    if (base::win::SameObject(documents[i].Get(), document)) return i;
  }
  return documents.size();
}

base::win::ComPtr<IHTMLTxtRange> BodyTextRange(IHTMLDocument2* document) {
  base::win::ComPtr<IHTMLElement> body_element;
  if (!document || FAILED(document->get_body(body_element.Put())) || !body_element) {
    return nullptr;
  }
  const auto body = body_element.As<IHTMLBodyElement>();
  if (!body) return nullptr;
  base::win::ComPtr<IHTMLTxtRange> range;
  if (FAILED(body->createTextRange(range.Put()))) return nullptr;
  return range;
}

}  // namespace page_documents
