// The record of ViewHostMsg_UpdateRect: a view's size and painted area.
#ifndef TESSEL_IPC_MESSAGES_VIEW_HOST_MSG_UPDATE_RECT_PARAMS_H_
#define TESSEL_IPC_MESSAGES_VIEW_HOST_MSG_UPDATE_RECT_PARAMS_H_

#include <cstdint>
#include <tuple>
#include <vector>

#include "gfx/rect.h"
#include "gfx/size.h"
#include "ipc/ipc_record.h"
#include "ipc/messages/window_move_record.h"

// Default-constructed, the record holds zero ints, default gfx::Rect and gfx::Size values, two
// empty lists and flags 0.
struct ViewHostMsg_UpdateRect_Params {
  std::int32_t paint_bitmap = 0;
  std::int32_t paint_sequence = 0;
  gfx::Rect paint_rect;
  // The scroll offset is two separate int32 members rather than one record.
  std::int32_t scroll_dx = 0;
  std::int32_t scroll_dy = 0;
  gfx::Rect scroll_rect;
  // One of the two variable-length members, along with window_moves; both start empty.
  std::vector<gfx::Rect> copy_rects;
  gfx::Size view_size;
  std::vector<WindowMoveRecord> window_moves;
  std::int32_t flags = 0;

  // Ten entries in declaration order. The window_moves entry brings in WindowMoveRecord from
  // window_move_record.h as its item type.
  static constexpr auto Fields() {
    using R = ViewHostMsg_UpdateRect_Params;
    return std::tuple(
        IPC::Field("paint_bitmap", &R::paint_bitmap),
        IPC::Field("paint_sequence", &R::paint_sequence), IPC::Field("paint_rect", &R::paint_rect),
        IPC::Field("scroll_dx", &R::scroll_dx), IPC::Field("scroll_dy", &R::scroll_dy),
        IPC::Field("scroll_rect", &R::scroll_rect), IPC::Field("copy_rects", &R::copy_rects),
        IPC::Field("view_size", &R::view_size), IPC::Field("window_moves", &R::window_moves),
        IPC::Field("flags", &R::flags));
  }
};

#endif  // TESSEL_IPC_MESSAGES_VIEW_HOST_MSG_UPDATE_RECT_PARAMS_H_
