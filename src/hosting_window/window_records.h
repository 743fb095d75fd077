// The records that hosting-window messages carry by key (see WindowRecordRegistry). Plain data:
// each names the message that carries it.
#ifndef TESSEL_HOSTING_WINDOW_WINDOW_RECORDS_H_
#define TESSEL_HOSTING_WINDOW_WINDOW_RECORDS_H_

#include <objidl.h>

#include <cstdint>
#include <optional>
#include <string>

#include "base/win/com_ptr.h"
#include "hosting_window/window_record.h"

// 0x0FC5 (sent): the hosting window writes its current URL here.
struct CurrentUrlReply final : WindowRecord {
  std::wstring url;
};

// 0x4401 (sent): a request for the control's IWebBrowser2 marshalled into a stream.
struct MarshalRequest final : WindowRecord {
  std::int32_t kind = 0;  // 3: marshal IWebBrowser2
  base::win::ComPtr<IStream> stream;
};

// 0x9405 with lParam non-zero (sent): the control's text size is read into value.
struct TextSizeQuery final : WindowRecord {
  std::int32_t value = 0;
};

// 0x9406 (posted): a zoom text such as "125%".
struct ZoomTextRecord final : WindowRecord {
  std::wstring text;
};

// 0x9408 (posted): a URL to load now.
struct NavigateRecord final : WindowRecord {
  std::wstring url;
};

// 0x9414 (posted): a navigation with post data and headers.
struct NavigationRecord final : WindowRecord {
  std::wstring url;
  bool in_new_window = false;
  bool delete_cache_entry = false;
  std::optional<std::string> post_data;  // bytes as the page gives them
  std::wstring headers;
};

// 0x9422 (posted): a finished favicon download (filled by the favicon worker).
struct FavIconDownloadRecord : WindowRecord {
  std::int32_t id = 0;
  std::wstring url;
  std::wstring file_path;
  bool succeeded = false;
};

// 0x9425 (posted): a find request (filled by the view's find).
struct FindRequestRecord : WindowRecord {
  std::int32_t request_id = 0;
  std::wstring text;
  bool forward = true;
  bool match_case = false;
  bool find_next = false;
};

#endif  // TESSEL_HOSTING_WINDOW_WINDOW_RECORDS_H_
