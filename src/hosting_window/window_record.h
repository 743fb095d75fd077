// WindowRecord: the base of every record that travels by address in a hosting window's private
// messages. A record is handed out through WindowRecordRegistry, never as a bare pointer, so the
// receiving window can tell a record of this process from a number another process posted.
#ifndef TESSEL_HOSTING_WINDOW_WINDOW_RECORD_H_
#define TESSEL_HOSTING_WINDOW_WINDOW_RECORD_H_

class WindowRecord {
 public:
  WindowRecord() = default;
  WindowRecord(const WindowRecord&) = delete;
  WindowRecord& operator=(const WindowRecord&) = delete;
  virtual ~WindowRecord() = default;
};

#endif  // TESSEL_HOSTING_WINDOW_WINDOW_RECORD_H_
