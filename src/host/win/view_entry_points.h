// Where the main thread hands work over to the view code: the control messages and window
// messages that create, zoom or open views.
#ifndef TESSEL_HOST_WIN_VIEW_ENTRY_POINTS_H_
#define TESSEL_HOST_WIN_VIEW_ENTRY_POINTS_H_

#include <windows.h>

#include <cstdint>

class ChildThread_IE;
class GURL;
struct ViewMsg_CreateView_Params;

// ViewMsg_CreateView: a view for a tab of the browser, from the record's parent window,
// preferences, routing id and creation cookie; opener MSG_ROUTING_NONE, a fresh view group, no
// marshalling, no opener window.
void CreateViewFromBrowser(ChildThread_IE& main_thread, const ViewMsg_CreateView_Params& params);

// ViewMsg_ZoomHostViews: every live view whose current URL has url's host zooms to zoom_level.
void ZoomHostViews(const GURL& url, std::int32_t zoom_level);

// Window message 0x9401, on the main thread while the opener's control thread waits: a view for a
// window that a page opened, for the request registered under token. 1 when the new control went
// to the opener, else 0 (an unknown or spent token changes nothing).
LRESULT CreateWindowForControl(std::uint32_t token);

#endif  // TESSEL_HOST_WIN_VIEW_ENTRY_POINTS_H_
