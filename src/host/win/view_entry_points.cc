#include "host/win/view_entry_points.h"

#include "host/win/live_view_set.h"
#include "host/win/render_view_ie.h"
#include "host/win/render_view_zoomer_ie.h"

void CreateViewFromBrowser(ChildThread_IE& main_thread, const ViewMsg_CreateView_Params& params) {
  RenderView_IE::CreateFromBrowser(&main_thread, params);
}

void ZoomHostViews(const GURL& url, std::int32_t zoom_level) {
  RenderViewZoomer_IE zoomer(url, zoom_level);
  RenderView_IE::ForEachView(zoomer);
}

LRESULT CreateWindowForControl(std::uint32_t token) {
  // The opener is held until the new view is made.
  std::optional<LiveViewSet::WindowRequest> taken = LiveViewSet::TakeWindowRequest(token);
  if (!taken) return 0;
  // Every listed view is a RenderView_IE.
  auto* const opener = static_cast<RenderView_IE*>(taken->view.get());
  return opener->CreateWindowForControl(*taken->request);
}
