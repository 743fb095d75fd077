// How good a page picture is as the tab's thumbnail; sent with ViewHostMsg_Thumbnail.
#ifndef TESSEL_IPC_MESSAGES_THUMBNAIL_SCORE_H_
#define TESSEL_IPC_MESSAGES_THUMBNAIL_SCORE_H_

#include <cstdint>
#include <tuple>

#include "ipc/ipc_record.h"

struct ThumbnailScore {
  double uniformity = 0.0;
  bool good_clip = false;
  bool top_of_page = false;
  std::int64_t taken_at = 0;

  static constexpr auto Fields() {
    using R = ThumbnailScore;
    return std::tuple(
        IPC::Field("uniformity", &R::uniformity), IPC::Field("good_clip", &R::good_clip),
        IPC::Field("top_of_page", &R::top_of_page), IPC::Field("taken_at", &R::taken_at));
  }
};

#endif  // TESSEL_IPC_MESSAGES_THUMBNAIL_SCORE_H_
