// PipeEnd: one end of a channel's named pipe, read and written directly with overlapped I/O and
// waited for on events: one read and one write may be under way at the same time, from two
// threads. The load test and the timing program use it as the browser's end (the peer); the timing
// program also as the raw client whose figures the channel is compared with.
#ifndef TESSEL_TESTS_SUPPORT_PIPE_END_H_
#define TESSEL_TESTS_SUPPORT_PIPE_END_H_

#include <windows.h>

#include <cstddef>
#include <memory>
#include <string>

#include "base/win/scoped_handle.h"

namespace test_support {

class PipeEnd {
 public:
  // The browser's end of the pipe of channel_id, as the browser creates it.
  static std::unique_ptr<PipeEnd> CreateServer(const std::string& channel_id);
  // The client end, opened the way the host's channel opens it. The server end must exist.
  static std::unique_ptr<PipeEnd> OpenClient(const std::string& channel_id);

  PipeEnd(const PipeEnd&) = delete;
  PipeEnd& operator=(const PipeEnd&) = delete;
  ~PipeEnd() = default;

  // Server end: waits until a client has opened the pipe.
  [[nodiscard]] bool WaitForClient();
  // One WriteFile of all the bytes, waited for.
  [[nodiscard]] bool Write(const char* data, std::size_t size);
  // One ReadFile of at most size bytes, waited for; the number of bytes read (0: the pipe failed).
  [[nodiscard]] std::size_t ReadSome(char* buffer, std::size_t size);
  // Reads exactly size bytes.
  [[nodiscard]] bool ReadExactly(char* buffer, std::size_t size);
  // Any thread: ends the connection. Reads and writes under way fail, and so does every later one,
  // so that threads blocked on this end can be joined.
  void Disconnect();

 private:
  explicit PipeEnd(base::win::ScopedFileHandle pipe);
  bool Finish(BOOL started, OVERLAPPED* overlapped, DWORD* bytes);

  base::win::ScopedFileHandle pipe_;
  base::win::ScopedHandle read_event_;
  base::win::ScopedHandle write_event_;
};

}  // namespace test_support

#endif  // TESSEL_TESTS_SUPPORT_PIPE_END_H_
