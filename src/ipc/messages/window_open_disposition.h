// Where the browser shows a page that a view asks it to open. Travels as an int.
#ifndef TESSEL_IPC_MESSAGES_WINDOW_OPEN_DISPOSITION_H_
#define TESSEL_IPC_MESSAGES_WINDOW_OPEN_DISPOSITION_H_

#include <cstdint>

enum WindowOpenDisposition : std::int32_t {
  SUPPRESS_OPEN = 0,
  CURRENT_TAB = 1,
  SINGLETON_TAB = 2,
  NEW_FOREGROUND_TAB = 3,
  NEW_BACKGROUND_TAB = 4,
  NEW_POPUP = 5,
  NEW_WINDOW = 6,
  SAVE_TO_DISK = 7,
  OFF_THE_RECORD = 8,
  IGNORE_ACTION = 9,
};

#endif  // TESSEL_IPC_MESSAGES_WINDOW_OPEN_DISPOSITION_H_
