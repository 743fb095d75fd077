// Application information of a page (ViewHostMsg_DidGetApplicationInfo); this process sends it
// empty.
#ifndef TESSEL_IPC_MESSAGES_WEB_APPLICATION_INFO_H_
#define TESSEL_IPC_MESSAGES_WEB_APPLICATION_INFO_H_

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "ipc/ipc_record.h"
#include "url/gurl.h"

// The title and description are UTF-16 strings, and the page address is a GURL.
struct WebApplicationInfo {
  // IconInfo has its own Fields() list, like the outer record, so each element of icons is
  // described member by member in the same way.
  struct IconInfo {
    GURL url;
    std::int32_t width = 0;
    std::int32_t height = 0;

    static constexpr auto Fields() {
      using R = IconInfo;
      return std::tuple(IPC::Field("url", &R::url), IPC::Field("width", &R::width),
                        IPC::Field("height", &R::height));
    }
  };

  std::u16string title;
  std::u16string description;
  GURL app_url;
  std::vector<IconInfo> icons;

  // Lists the four members in declaration order; icons is a vector of the nested IconInfo records.
  static constexpr auto Fields() {
    using R = WebApplicationInfo;
    return std::tuple(IPC::Field("title", &R::title), IPC::Field("description", &R::description),
                      IPC::Field("app_url", &R::app_url), IPC::Field("icons", &R::icons));
  }
};

#endif  // TESSEL_IPC_MESSAGES_WEB_APPLICATION_INFO_H_
