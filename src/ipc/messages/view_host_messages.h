// Messages from this process to the browser (class 2), one declaration each: type id, name,
// routing rule, parameters in wire order, and for synchronous ones the reply values.
//
//   routing kView: the constructor's first argument is the routing id (the view, its opener, or
//   the view remembered for a context menu); kControl and kNone have fixed routing ids.
//   Synchronous messages take references to the reply variables after the request values.
//
// Adding a message: declare it here and add it, in type order, to ViewHostMessages at the end of
// the file.
#ifndef TESSEL_IPC_MESSAGES_VIEW_HOST_MESSAGES_H_
#define TESSEL_IPC_MESSAGES_VIEW_HOST_MESSAGES_H_

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "base/file_path.h"
#include "gfx/rect.h"
#include "gfx/sk_bitmap.h"
#include "ipc/ipc_message_list.h"
#include "ipc/ipc_message_with_reply.h"
#include "ipc/ipc_message_with_tuple.h"
#include "ipc/messages/thumbnail_score.h"
#include "ipc/messages/view_host_msg_create_window_params.h"
#include "ipc/messages/view_host_msg_frame_navigate_params.h"
#include "ipc/messages/view_host_msg_update_rect_params.h"
#include "ipc/messages/view_msg_close_page_params.h"
#include "ipc/messages/web_application_info.h"
#include "ipc/messages/window_open_disposition.h"
#include "url/gurl.h"

using ViewHostMsg_CreateWindow =
    IPC::MessageWithReply<0x20000, "ViewHostMsg_CreateWindow", IPC::Routing::kControl,
                          std::tuple<ViewHostMsg_CreateWindow_Params>,
                          std::tuple<std::int32_t, std::int64_t>>;
using ViewHostMsg_ShowView =
    IPC::MessageWithTuple<0x20002, "ViewHostMsg_ShowView", IPC::Routing::kView, std::int32_t,
                          WindowOpenDisposition, gfx::Rect, bool>;
using ViewHostMsg_ShowWidget = IPC::MessageWithTuple<0x20003, "ViewHostMsg_ShowWidget",
                                                     IPC::Routing::kView, std::int32_t, gfx::Rect>;
using ViewHostMsg_RenderViewReady =
    IPC::MessageWithTuple<0x20007, "ViewHostMsg_RenderViewReady", IPC::Routing::kView>;
using ViewHostMsg_Close = IPC::MessageWithTuple<0x20009, "ViewHostMsg_Close", IPC::Routing::kView>;
using ViewHostMsg_RequestMove =
    IPC::MessageWithTuple<0x2000A, "ViewHostMsg_RequestMove", IPC::Routing::kView, gfx::Rect>;
using ViewHostMsg_FrameNavigate =
    IPC::MessageWithTuple<0x2000B, "ViewHostMsg_FrameNavigate", IPC::Routing::kView,
                          ViewHostMsg_FrameNavigate_Params>;
using ViewHostMsg_UpdateState =
    IPC::MessageWithTuple<0x2000C, "ViewHostMsg_UpdateState", IPC::Routing::kView, std::int32_t,
                          std::string>;
using ViewHostMsg_UpdateTitle =
    IPC::MessageWithTuple<0x2000E, "ViewHostMsg_UpdateTitle", IPC::Routing::kView, std::int32_t,
                          std::u16string>;
using ViewHostMsg_UpdateEncoding =
    IPC::MessageWithTuple<0x20010, "ViewHostMsg_UpdateEncoding", IPC::Routing::kView, std::string>;
using ViewHostMsg_UpdateTargetURL = IPC::MessageWithTuple<0x20011, "ViewHostMsg_UpdateTargetURL",
                                                          IPC::Routing::kView, std::int32_t, GURL>;
using ViewHostMsg_DidStartLoading =
    IPC::MessageWithTuple<0x20012, "ViewHostMsg_DidStartLoading", IPC::Routing::kView>;
using ViewHostMsg_DidStopLoading =
    IPC::MessageWithTuple<0x20013, "ViewHostMsg_DidStopLoading", IPC::Routing::kView>;
using ViewHostMsg_UpdateRect =
    IPC::MessageWithTuple<0x2001C, "ViewHostMsg_UpdateRect", IPC::Routing::kView,
                          ViewHostMsg_UpdateRect_Params>;
using ViewHostMsg_HandleInputEvent_ACK =
    IPC::MessageWithTuple<0x20021, "ViewHostMsg_HandleInputEvent_ACK", IPC::Routing::kView,
                          std::int32_t, std::int32_t>;
using ViewHostMsg_Blur = IPC::MessageWithTuple<0x20023, "ViewHostMsg_Blur", IPC::Routing::kView>;
using ViewHostMsg_FocusedNodeChanged =
    IPC::MessageWithTuple<0x20024, "ViewHostMsg_FocusedNodeChanged", IPC::Routing::kView>;
using ViewHostMsg_GetWindowRect =
    IPC::MessageWithReply<0x20025, "ViewHostMsg_GetWindowRect", IPC::Routing::kView,
                          std::tuple<std::int32_t>, std::tuple<gfx::Rect>>;
using ViewHostMsg_Find_Reply =
    IPC::MessageWithTuple<0x20027, "ViewHostMsg_Find_Reply", IPC::Routing::kView, std::int32_t,
                          std::int32_t, gfx::Rect, std::int32_t, bool>;
using ViewHostMsg_SetCookie =
    IPC::MessageWithTuple<0x2002D, "ViewHostMsg_SetCookie", IPC::Routing::kNone, GURL, GURL, bool,
                          std::string>;
using ViewHostMsg_GetCookies =
    IPC::MessageWithReply<0x2002E, "ViewHostMsg_GetCookies", IPC::Routing::kNone,
                          std::tuple<GURL, GURL, bool>, std::tuple<std::string>>;
using ViewHostMsg_DownloadUrl = IPC::MessageWithTuple<0x2003C, "ViewHostMsg_DownloadUrl",
                                                      IPC::Routing::kView, GURL, GURL, bool, bool>;
using ViewHostMsg_Thumbnail =
    IPC::MessageWithTuple<0x20041, "ViewHostMsg_Thumbnail", IPC::Routing::kView, GURL,
                          ThumbnailScore, SkBitmap>;
using ViewHostMsg_UpdateFavIconURL = IPC::MessageWithTuple<0x20043, "ViewHostMsg_UpdateFavIconURL",
                                                           IPC::Routing::kView, std::int32_t, GURL>;
using ViewHostMsg_OpenURL =
    IPC::MessageWithTuple<0x20045, "ViewHostMsg_OpenURL", IPC::Routing::kView, GURL, GURL,
                          WindowOpenDisposition>;
using ViewHostMsg_QueryEngine =
    IPC::MessageWithReply<0x20055, "ViewHostMsg_QueryEngine", IPC::Routing::kControl,
                          std::tuple<GURL>, std::tuple<std::int32_t>>;
using ViewHostMsg_UserMetricsRecordAction =
    IPC::MessageWithTuple<0x20076, "ViewHostMsg_UserMetricsRecordAction", IPC::Routing::kView,
                          std::string>;
using ViewHostMsg_DnsPrefetch =
    IPC::MessageWithTuple<0x2007A, "ViewHostMsg_DnsPrefetch", IPC::Routing::kControl,
                          std::vector<std::string>>;
using ViewHostMsg_DidGetApplicationInfo =
    IPC::MessageWithTuple<0x20082, "ViewHostMsg_DidGetApplicationInfo", IPC::Routing::kView,
                          std::int32_t, WebApplicationInfo>;
using ViewHostMsg_ShouldClose_ACK =
    IPC::MessageWithTuple<0x20083, "ViewHostMsg_ShouldClose_ACK", IPC::Routing::kView, bool>;
using ViewHostMsg_ClosePage_ACK =
    IPC::MessageWithTuple<0x20084, "ViewHostMsg_ClosePage_ACK", IPC::Routing::kView,
                          ViewMsg_ClosePage_Params>;
using ViewHostMsg_DidDownloadFavIcon =
    IPC::MessageWithTuple<0x20085, "ViewHostMsg_DidDownloadFavIcon", IPC::Routing::kView,
                          std::int32_t, GURL, bool, SkBitmap>;
using ViewHostMsg_DidZoomURL = IPC::MessageWithTuple<0x2008E, "ViewHostMsg_DidZoomURL",
                                                     IPC::Routing::kControl, GURL, std::int32_t>;
using ViewHostMsg_GetRootWindowRect =
    IPC::MessageWithReply<0x20092, "ViewHostMsg_GetRootWindowRect", IPC::Routing::kView,
                          std::tuple<std::int32_t>, std::tuple<gfx::Rect>>;
using ViewHostMsg_QueryVisitedLink =
    IPC::MessageWithReply<0x200FE, "ViewHostMsg_QueryVisitedLink", IPC::Routing::kNone,
                          std::tuple<GURL>, std::tuple<bool>>;
using ViewHostMsg_GetProfilePath =
    IPC::MessageWithReply<0x200FF, "ViewHostMsg_GetProfilePath", IPC::Routing::kNone, std::tuple<>,
                          std::tuple<base::FilePath>>;
using ViewHostMsg_SetSecurityIcon =
    IPC::MessageWithTuple<0x20100, "ViewHostMsg_SetSecurityIcon", IPC::Routing::kView, std::int32_t,
                          std::uint32_t>;
using ViewHostMsg_SearchText =
    IPC::MessageWithTuple<0x20101, "ViewHostMsg_SearchText", IPC::Routing::kView, std::u16string>;
using ViewHostMsg_OpenViewSourceUrl =
    IPC::MessageWithTuple<0x20102, "ViewHostMsg_OpenViewSourceUrl", IPC::Routing::kView, GURL>;
using ViewHostMsg_QueryState =
    IPC::MessageWithReply<0x20103, "ViewHostMsg_QueryState", IPC::Routing::kView, std::tuple<>,
                          std::tuple<bool, bool>>;
using ViewHostMsg_BookmarkPage = IPC::MessageWithTuple<0x20104, "ViewHostMsg_BookmarkPage",
                                                       IPC::Routing::kView, GURL, std::u16string>;

namespace IPC {

using ViewHostMessages =
    MessageList<ViewHostMsg_CreateWindow, ViewHostMsg_ShowView, ViewHostMsg_ShowWidget,
                ViewHostMsg_RenderViewReady, ViewHostMsg_Close, ViewHostMsg_RequestMove,
                ViewHostMsg_FrameNavigate, ViewHostMsg_UpdateState, ViewHostMsg_UpdateTitle,
                ViewHostMsg_UpdateEncoding, ViewHostMsg_UpdateTargetURL,
                ViewHostMsg_DidStartLoading, ViewHostMsg_DidStopLoading, ViewHostMsg_UpdateRect,
                ViewHostMsg_HandleInputEvent_ACK, ViewHostMsg_Blur, ViewHostMsg_FocusedNodeChanged,
                ViewHostMsg_GetWindowRect, ViewHostMsg_Find_Reply, ViewHostMsg_SetCookie,
                ViewHostMsg_GetCookies, ViewHostMsg_DownloadUrl, ViewHostMsg_Thumbnail,
                ViewHostMsg_UpdateFavIconURL, ViewHostMsg_OpenURL, ViewHostMsg_QueryEngine,
                ViewHostMsg_UserMetricsRecordAction, ViewHostMsg_DnsPrefetch,
                ViewHostMsg_DidGetApplicationInfo, ViewHostMsg_ShouldClose_ACK,
                ViewHostMsg_ClosePage_ACK, ViewHostMsg_DidDownloadFavIcon, ViewHostMsg_DidZoomURL,
                ViewHostMsg_GetRootWindowRect, ViewHostMsg_QueryVisitedLink,
                ViewHostMsg_GetProfilePath, ViewHostMsg_SetSecurityIcon, ViewHostMsg_SearchText,
                ViewHostMsg_OpenViewSourceUrl, ViewHostMsg_QueryState, ViewHostMsg_BookmarkPage>;

// Fails the build unless ViewHostMessages lists its entries by ascending type id, as the file's
// header asks. For example, ShowView 0x20002 must come before ShowWidget 0x20003, and a new
// 0x20050 placed after QueryEngine 0x20055 would trip it. Ids need not be contiguous: 0x20001 and
// 0x20004 to 0x20006, among others, are simply not declared here.
static_assert(TypesAscend(ViewHostMessages{}));
// Fails the build if any id in this list falls outside 0x20000 to 0x2FFFF, the range the file
// header calls class 2, so a browser-bound message declared with an id like 0x1001A is caught. No
// routing check follows, unlike view_messages.h. This single list mixes kControl messages
// (CreateWindow, QueryEngine, DnsPrefetch, DidZoomURL), kNone messages (SetCookie, GetCookies,
// QueryVisitedLink, GetProfilePath) and kView messages.
static_assert(TypesWithin(ViewHostMessages{}, 0x20000, 0x2FFFF));

}  // namespace IPC

#endif  // TESSEL_IPC_MESSAGES_VIEW_HOST_MESSAGES_H_
