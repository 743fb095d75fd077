/*
 * Tells every view whose current URL has the stored host to zoom, by posting the zoom percent to
 * its hosting window, and never stops the walk.
 */
#include "host/win/render_view_zoomer_ie.h"

#include "host/win/render_view_ie.h"
#include "host/zoom_level.h"

bool RenderViewZoomer_IE::Visit(RenderView_IE* view) {
  const std::wstring current = view->GetCurrentUrl();
  const GURL url(
      std::u16string_view(reinterpret_cast<const char16_t*>(current.data()), current.size()));
  if (url.is_valid() && url.host() == host_) {
    if (const HWND window = view->hwnd()) {
      ::PostMessageW(window, CBrowserWnd::kMsgZoomPercent,
                     static_cast<WPARAM>(zoom::ZoomPercent(zoom_level_)), 0);
    }
  }
  return true;
}
