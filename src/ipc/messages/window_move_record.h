// A child-window move inside ViewHostMsg_UpdateRect_Params; this process sends none.
#ifndef TESSEL_IPC_MESSAGES_WINDOW_MOVE_RECORD_H_
#define TESSEL_IPC_MESSAGES_WINDOW_MOVE_RECORD_H_

#include <cstdint>
#include <tuple>
#include <vector>

#include "gfx/rect.h"
#include "ipc/ipc_record.h"

struct WindowMoveRecord {
  std::int32_t window = 0;  // a window handle
  gfx::Rect window_rect;
  gfx::Rect clip_rect;
  // Any number of rectangles, including none.
  std::vector<gfx::Rect> cutout_rects;
  // field5 and field6 both default to false.
  bool field5 = false;
  bool field6 = false;

  // Lists all six members in declaration order, each with its name as a string; the rectangles use
  // gfx::Rect.
  static constexpr auto Fields() {
    using R = WindowMoveRecord;
    return std::tuple(IPC::Field("window", &R::window), IPC::Field("window_rect", &R::window_rect),
                      IPC::Field("clip_rect", &R::clip_rect),
                      IPC::Field("cutout_rects", &R::cutout_rects),
                      IPC::Field("field5", &R::field5), IPC::Field("field6", &R::field6));
  }
};

#endif  // TESSEL_IPC_MESSAGES_WINDOW_MOVE_RECORD_H_
