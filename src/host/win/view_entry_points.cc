#include "host/win/view_entry_points.h"

void CreateViewFromBrowser(ChildThread_IE& /*main_thread*/,
                           const ViewMsg_CreateView_Params& /*params*/) {
  // The view code (RenderView_IE::Create) takes over here.
}

void ZoomHostViews(const GURL& /*url*/, std::int32_t /*zoom_level*/) {
  // The view code runs its zoom visitor over the view set here.
}

LRESULT CreateWindowForControl(XWnd& /*opener_window*/, std::uint16_t /*popup_flag*/) {
  // The view code (RenderView_IE::CreateWindowForControl) takes over here.
  return 0;
}
