// Messages from the browser to this process (class 1), one declaration each: type id, name,
// routing rule and parameters in wire order. Messages named ViewMsg_Ignored_<type> are read and
// have no effect.
//
// Adding a message: declare it here and add it, in type order, to its list at the end of the file
// (the lists feed the name lookup, the decoder and the tests; static_asserts keep them sorted).
#ifndef TESSEL_IPC_MESSAGES_VIEW_MESSAGES_H_
#define TESSEL_IPC_MESSAGES_VIEW_MESSAGES_H_

#include <cstdint>
#include <string>

#include "gfx/rect.h"
#include "gfx/size.h"
#include "gfx/sk_bitmap.h"
#include "ipc/data_blob.h"
#include "ipc/ipc_message_list.h"
#include "ipc/ipc_message_with_tuple.h"
#include "ipc/messages/find_options.h"
#include "ipc/messages/view_msg_close_page_params.h"
#include "ipc/messages/view_msg_create_view_params.h"
#include "ipc/messages/view_msg_navigate_params.h"
#include "url/gurl.h"

// --- Control messages (routing MSG_ROUTING_CONTROL) -------------------------------------------

using ViewMsg_SetNextPageId =
    IPC::MessageWithTuple<0x10000, "ViewMsg_SetNextPageId", IPC::Routing::kControl, std::int32_t>;
using ViewMsg_CreateView = IPC::MessageWithTuple<0x10002, "ViewMsg_CreateView",
                                                 IPC::Routing::kControl, ViewMsg_CreateView_Params>;
using ViewMsg_ZoomHostViews = IPC::MessageWithTuple<0x1003E, "ViewMsg_ZoomHostViews",
                                                    IPC::Routing::kControl, GURL, std::int32_t>;
using ViewMsg_SetDiscardCache =
    IPC::MessageWithTuple<0x100A6, "ViewMsg_SetDiscardCache", IPC::Routing::kControl, bool>;

// --- Routed messages (routing id of the view) -------------------------------------------------

using ViewMsg_AttachToParent =
    IPC::MessageWithTuple<0x10004, "ViewMsg_AttachToParent", IPC::Routing::kView, std::int32_t>;
using ViewMsg_CloseView = IPC::MessageWithTuple<0x10007, "ViewMsg_CloseView", IPC::Routing::kView>;
using ViewMsg_ResizeView =
    IPC::MessageWithTuple<0x10008, "ViewMsg_ResizeView", IPC::Routing::kView, gfx::Size, gfx::Rect>;
using ViewMsg_Ignored_10009 =
    IPC::MessageWithTuple<0x10009, "ViewMsg_Ignored_10009", IPC::Routing::kView>;
using ViewMsg_Ignored_1000a =
    IPC::MessageWithTuple<0x1000A, "ViewMsg_Ignored_1000a", IPC::Routing::kView, bool>;
using ViewMsg_Ignored_1000c =
    IPC::MessageWithTuple<0x1000C, "ViewMsg_Ignored_1000c", IPC::Routing::kView>;
using ViewMsg_Print = IPC::MessageWithTuple<0x1000D, "ViewMsg_Print", IPC::Routing::kView>;
using ViewMsg_Ignored_1000e = IPC::MessageWithTuple<0x1000E, "ViewMsg_Ignored_1000e",
                                                    IPC::Routing::kView, std::int32_t, bool>;
using ViewMsg_InputEvent =
    IPC::MessageWithTuple<0x10014, "ViewMsg_InputEvent", IPC::Routing::kView, IPC::DataBlob>;
using ViewMsg_Ignored_10016 = IPC::MessageWithTuple<0x10016, "ViewMsg_Ignored_10016",
                                                    IPC::Routing::kView, std::string, std::string>;
using ViewMsg_SetFocus =
    IPC::MessageWithTuple<0x10018, "ViewMsg_SetFocus", IPC::Routing::kView, bool>;
using ViewMsg_Ignored_10019 =
    IPC::MessageWithTuple<0x10019, "ViewMsg_Ignored_10019", IPC::Routing::kView, bool>;
using ViewMsg_Navigate = IPC::MessageWithTuple<0x1001A, "ViewMsg_Navigate", IPC::Routing::kView,
                                               ViewMsg_Navigate_Params>;
using ViewMsg_Stop = IPC::MessageWithTuple<0x1001B, "ViewMsg_Stop", IPC::Routing::kView>;
using ViewMsg_Ignored_1001c =
    IPC::MessageWithTuple<0x1001C, "ViewMsg_Ignored_1001c", IPC::Routing::kView>;
using ViewMsg_StopFind =
    IPC::MessageWithTuple<0x1001D, "ViewMsg_StopFind", IPC::Routing::kView, std::int32_t>;
using ViewMsg_Ignored_1001e =
    IPC::MessageWithTuple<0x1001E, "ViewMsg_Ignored_1001e", IPC::Routing::kView>;
using ViewMsg_Ignored_1001f =
    IPC::MessageWithTuple<0x1001F, "ViewMsg_Ignored_1001f", IPC::Routing::kView>;
using ViewMsg_Ignored_10020 =
    IPC::MessageWithTuple<0x10020, "ViewMsg_Ignored_10020", IPC::Routing::kView>;
using ViewMsg_Ignored_10021 =
    IPC::MessageWithTuple<0x10021, "ViewMsg_Ignored_10021", IPC::Routing::kView>;
using ViewMsg_Ignored_10022 =
    IPC::MessageWithTuple<0x10022, "ViewMsg_Ignored_10022", IPC::Routing::kView>;
using ViewMsg_Ignored_10023 =
    IPC::MessageWithTuple<0x10023, "ViewMsg_Ignored_10023", IPC::Routing::kView, std::u16string>;
using ViewMsg_Ignored_10024 =
    IPC::MessageWithTuple<0x10024, "ViewMsg_Ignored_10024", IPC::Routing::kView>;
using ViewMsg_Ignored_10025 =
    IPC::MessageWithTuple<0x10025, "ViewMsg_Ignored_10025", IPC::Routing::kView>;
using ViewMsg_Ignored_10026 =
    IPC::MessageWithTuple<0x10026, "ViewMsg_Ignored_10026", IPC::Routing::kView>;
using ViewMsg_Ignored_10027 =
    IPC::MessageWithTuple<0x10027, "ViewMsg_Ignored_10027", IPC::Routing::kView, bool>;
using ViewMsg_Ignored_10028 =
    IPC::MessageWithTuple<0x10028, "ViewMsg_Ignored_10028", IPC::Routing::kView>;
using ViewMsg_Ignored_10029 =
    IPC::MessageWithTuple<0x10029, "ViewMsg_Ignored_10029", IPC::Routing::kView, std::int32_t,
                          std::int32_t>;
using ViewMsg_Find = IPC::MessageWithTuple<0x1002E, "ViewMsg_Find", IPC::Routing::kView,
                                           std::int32_t, std::u16string, FindOptions>;
using ViewMsg_Zoom =
    IPC::MessageWithTuple<0x1003C, "ViewMsg_Zoom", IPC::Routing::kView, std::int32_t>;
using ViewMsg_SetPendingUrlZoom = IPC::MessageWithTuple<0x1003D, "ViewMsg_SetPendingUrlZoom",
                                                        IPC::Routing::kView, GURL, std::int32_t>;
using ViewMsg_SetPageEncoding =
    IPC::MessageWithTuple<0x10041, "ViewMsg_SetPageEncoding", IPC::Routing::kView, std::string>;
using ViewMsg_ReloadCurrentUrl =
    IPC::MessageWithTuple<0x10042, "ViewMsg_ReloadCurrentUrl", IPC::Routing::kView>;
using ViewMsg_SkipPageIds =
    IPC::MessageWithTuple<0x10043, "ViewMsg_SkipPageIds", IPC::Routing::kView, std::int32_t>;
using ViewMsg_TargetUrlAck =
    IPC::MessageWithTuple<0x10053, "ViewMsg_TargetUrlAck", IPC::Routing::kView>;
using ViewMsg_SetErrorPageBaseUrl =
    IPC::MessageWithTuple<0x10054, "ViewMsg_SetErrorPageBaseUrl", IPC::Routing::kView, GURL>;
using ViewMsg_CaptureThumbnail =
    IPC::MessageWithTuple<0x10055, "ViewMsg_CaptureThumbnail", IPC::Routing::kView, GURL>;
using ViewMsg_GetApplicationInfo =
    IPC::MessageWithTuple<0x1005C, "ViewMsg_GetApplicationInfo", IPC::Routing::kView, std::int32_t>;
using ViewMsg_FetchFavIcon =
    IPC::MessageWithTuple<0x1005D, "ViewMsg_FetchFavIcon", IPC::Routing::kView, std::int32_t, GURL,
                          std::int32_t>;
using ViewMsg_ShouldClose =
    IPC::MessageWithTuple<0x1005F, "ViewMsg_ShouldClose", IPC::Routing::kView>;
using ViewMsg_ClosePage = IPC::MessageWithTuple<0x10060, "ViewMsg_ClosePage", IPC::Routing::kView,
                                                ViewMsg_ClosePage_Params>;
using ViewMsg_Ignored_10079 =
    IPC::MessageWithTuple<0x10079, "ViewMsg_Ignored_10079", IPC::Routing::kView>;
using ViewMsg_Ignored_1007a =
    IPC::MessageWithTuple<0x1007A, "ViewMsg_Ignored_1007a", IPC::Routing::kView, std::int32_t, bool,
                          std::string, std::string>;
using ViewMsg_Ignored_10082 =
    IPC::MessageWithTuple<0x10082, "ViewMsg_Ignored_10082", IPC::Routing::kView>;
using ViewMsg_Ignored_10083 =
    IPC::MessageWithTuple<0x10083, "ViewMsg_Ignored_10083", IPC::Routing::kView, SkBitmap>;
using ViewMsg_Ignored_1008b =
    IPC::MessageWithTuple<0x1008B, "ViewMsg_Ignored_1008b", IPC::Routing::kView, bool>;
using ViewMsg_DocViewCommand =
    IPC::MessageWithTuple<0x100A7, "ViewMsg_DocViewCommand", IPC::Routing::kView>;
using ViewMsg_ViewSource =
    IPC::MessageWithTuple<0x100A8, "ViewMsg_ViewSource", IPC::Routing::kView>;

namespace IPC {

// Control messages the main-thread object handles.
using ViewControlMessages = MessageList<ViewMsg_SetNextPageId, ViewMsg_CreateView,
                                        ViewMsg_ZoomHostViews, ViewMsg_SetDiscardCache>;

// Routed messages the views handle.
using ViewRoutedMessages = MessageList<
    ViewMsg_AttachToParent, ViewMsg_CloseView, ViewMsg_ResizeView, ViewMsg_Ignored_10009,
    ViewMsg_Ignored_1000a, ViewMsg_Ignored_1000c, ViewMsg_Print, ViewMsg_Ignored_1000e,
    ViewMsg_InputEvent, ViewMsg_Ignored_10016, ViewMsg_SetFocus, ViewMsg_Ignored_10019,
    ViewMsg_Navigate, ViewMsg_Stop, ViewMsg_Ignored_1001c, ViewMsg_StopFind, ViewMsg_Ignored_1001e,
    ViewMsg_Ignored_1001f, ViewMsg_Ignored_10020, ViewMsg_Ignored_10021, ViewMsg_Ignored_10022,
    ViewMsg_Ignored_10023, ViewMsg_Ignored_10024, ViewMsg_Ignored_10025, ViewMsg_Ignored_10026,
    ViewMsg_Ignored_10027, ViewMsg_Ignored_10028, ViewMsg_Ignored_10029, ViewMsg_Find, ViewMsg_Zoom,
    ViewMsg_SetPendingUrlZoom, ViewMsg_SetPageEncoding, ViewMsg_ReloadCurrentUrl,
    ViewMsg_SkipPageIds, ViewMsg_TargetUrlAck, ViewMsg_SetErrorPageBaseUrl,
    ViewMsg_CaptureThumbnail, ViewMsg_GetApplicationInfo, ViewMsg_FetchFavIcon, ViewMsg_ShouldClose,
    ViewMsg_ClosePage, ViewMsg_Ignored_10079, ViewMsg_Ignored_1007a, ViewMsg_Ignored_10082,
    ViewMsg_Ignored_10083, ViewMsg_Ignored_1008b, ViewMsg_DocViewCommand, ViewMsg_ViewSource>;

// Each list is checked on its own because the control ids (0x10000, 0x10002, 0x1003E, 0x100A6)
// fall between routed ids such as 0x10004 and 0x100A7; one combined sorted list would interleave
// the two groups. A new message therefore goes in order within its own list. For example, a
// control message 0x10050 belongs between ViewMsg_CreateView 0x10002 and ViewMsg_ZoomHostViews
// 0x1003E.
static_assert(TypesAscend(ViewControlMessages{}) && TypesAscend(ViewRoutedMessages{}));
// Both lists must stay within 0x10000 to 0x1FFFF, the range the file header calls class 1. This
// keeps them apart from the class-2 ids in view_host_messages.h: a ViewMsg declared with an id
// like 0x2001A fails the build.
static_assert(TypesWithin(ViewControlMessages{}, 0x10000, 0x1FFFF) &&
              TypesWithin(ViewRoutedMessages{}, 0x10000, 0x1FFFF));
// Ties each list to a single routing rule, so the list a message sits in must match the routing in
// its declaration. A message declared kControl but added to ViewRoutedMessages fails the build, as
// does a kView message added to ViewControlMessages. The Ignored_ messages are all kView and
// belong in ViewRoutedMessages like the other routed messages.
static_assert(RoutingIs(ViewControlMessages{}, Routing::kControl) &&
              RoutingIs(ViewRoutedMessages{}, Routing::kView));

}  // namespace IPC

#endif  // TESSEL_IPC_MESSAGES_VIEW_MESSAGES_H_
