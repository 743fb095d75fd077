// Shared by the IPC fuzz targets and their seed generator: the parameter types under test and the
// layout of a fuzz input.
//
// ipc_param_fuzzer input:    [type selector] [payload...]
// ipc_dispatch_fuzzer input: [message selector] [flags] [type, 4 bytes, only when the selector is
//                            past the catalogue] [payload...]
#ifndef TESSEL_TESTS_FUZZ_IPC_FUZZ_SUPPORT_H_
#define TESSEL_TESTS_FUZZ_IPC_FUZZ_SUPPORT_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/file_path.h"
#include "gfx/rect.h"
#include "gfx/size.h"
#include "gfx/sk_bitmap.h"
#include "ipc/data_blob.h"
#include "ipc/ipc_message.h"
#include "ipc/ipc_message_list.h"
#include "ipc/ipc_record.h"
#include "ipc/messages/display_prefs.h"
#include "ipc/messages/find_options.h"
#include "ipc/messages/message_catalogue.h"
#include "ipc/messages/page_prefs.h"
#include "ipc/messages/saved_form_record.h"
#include "ipc/messages/thumbnail_score.h"
#include "ipc/messages/view_host_msg_create_window_params.h"
#include "ipc/messages/view_host_msg_frame_navigate_params.h"
#include "ipc/messages/view_host_msg_update_rect_params.h"
#include "ipc/messages/view_msg_close_page_params.h"
#include "ipc/messages/view_msg_create_view_params.h"
#include "ipc/messages/view_msg_navigate_params.h"
#include "ipc/messages/web_application_info.h"
#include "ipc/messages/window_move_record.h"
#include "ipc/messages/window_open_disposition.h"
#include "url/gurl.h"

namespace tessel_fuzz {

// Every parameter type and record that crosses the channel, and every type inside them that has a
// reader of its own (fixed-length runs, std::array, read element by element). New types go at the
// end: the first input byte of the committed seeds selects a type by its index here.
// kEveryTypeListed (below) checks at compile time that nothing of the catalogue is missing.
using ParamTypes =
    std::tuple<bool, std::int32_t, std::uint32_t, std::int64_t, double, std::string, std::u16string,
               GURL, base::FilePath, IPC::DataBlob, gfx::Rect, gfx::Size, SkBitmap,
               WindowOpenDisposition, std::vector<gfx::Rect>, std::vector<std::string>,
               std::vector<GURL>, std::pair<std::string, std::string>, DisplayPrefs, PagePrefs,
               ViewMsg_CreateView_Params, ViewMsg_Navigate_Params, ViewMsg_ClosePage_Params,
               FindOptions, SavedFormRecord, ViewHostMsg_FrameNavigate_Params, WindowMoveRecord,
               ViewHostMsg_UpdateRect_Params, ViewHostMsg_CreateWindow_Params, ThumbnailScore,
               WebApplicationInfo, WebApplicationInfo::IconInfo, std::vector<WindowMoveRecord>,
               std::vector<std::pair<std::string, std::string>>,
               std::vector<WebApplicationInfo::IconInfo>>;

inline constexpr std::size_t kParamTypeCount = std::tuple_size_v<ParamTypes>;

// Calls f(std::type_identity<T>{}) for the index-th type of ParamTypes.
template <class F, std::size_t... I>
void WithParamType(std::size_t index, F&& f, std::index_sequence<I...>) {
  (void)((index == I && (f(std::type_identity<std::tuple_element_t<I, ParamTypes>>{}), true)) ||
         ...);
}

template <class F>
void WithParamType(std::size_t index, F&& f) {
  WithParamType(index, f, std::make_index_sequence<kParamTypeCount>{});
}

namespace detail {

template <class T, class Tuple>
struct Listed;
template <class T, class... Ts>
struct Listed<T, std::tuple<Ts...>> : std::bool_constant<(std::is_same_v<T, Ts> || ...)> {};

// T is listed in ParamTypes, and so is every type with a reader of its own inside it.
template <class T>
struct Covered : Listed<T, ParamTypes> {};

template <class Fields>
struct FieldsCovered;
template <class... Fields>
struct FieldsCovered<std::tuple<Fields...>>
    : std::bool_constant<(Covered<typename Fields::ValueType>::value && ...)> {};

template <IPC::WireRecord R>
struct Covered<R> : std::bool_constant<Listed<R, ParamTypes>::value &&
                                       FieldsCovered<decltype(R::Fields())>::value> {};
template <class T>
struct Covered<std::vector<T>>
    : std::bool_constant<Listed<std::vector<T>, ParamTypes>::value && Covered<T>::value> {};
template <class A, class B>
struct Covered<std::pair<A, B>> : std::bool_constant<Listed<std::pair<A, B>, ParamTypes>::value &&
                                                     Covered<A>::value && Covered<B>::value> {};
// A fixed run of N values is read value by value: no reader of its own.
template <class T, std::size_t N>
struct Covered<std::array<T, N>> : Covered<T> {};

template <class Tuple>
struct AllCovered;
template <class... Ts>
struct AllCovered<std::tuple<Ts...>> : std::bool_constant<(Covered<Ts>::value && ...)> {};

template <class M>
constexpr bool MessageCovered() {
  if constexpr (M::kIsSync) {
    return AllCovered<typename M::SendParam>::value && AllCovered<typename M::ReplyParam>::value;
  } else {
    return AllCovered<typename M::Param>::value;
  }
}

template <class... Ms>
constexpr bool EveryMessageCovered(IPC::MessageList<Ms...>) {
  return (MessageCovered<Ms>() && ...);
}

}  // namespace detail

// True when every parameter and reply value of every catalogue message, and every type with a
// reader of its own inside them, is in ParamTypes.
inline constexpr bool kEveryTypeListed = detail::EveryMessageCovered(IPC::CatalogueMessages{});

// A whole message (header and payload) as the channel receives it.
inline std::vector<char> MessageBytes(std::int32_t routing_id, std::uint32_t type,
                                      std::uint32_t flags, const std::uint8_t* payload,
                                      std::size_t size) {
  std::vector<char> bytes(IPC::Message::kHeaderSize + size);
  const std::uint32_t fields[] = {static_cast<std::uint32_t>(size),
                                  static_cast<std::uint32_t>(routing_id), type, flags};
  std::memcpy(bytes.data(), fields, sizeof(fields));
  if (size > 0) std::memcpy(bytes.data() + IPC::Message::kHeaderSize, payload, size);
  return bytes;
}

}  // namespace tessel_fuzz

#endif  // TESSEL_TESTS_FUZZ_IPC_FUZZ_SUPPORT_H_
