#include "tests/support/pipe_end.h"

#include "ipc/win/ipc_channel_win.h"

namespace test_support {

PipeEnd::PipeEnd(base::win::ScopedFileHandle pipe)
    : pipe_(std::move(pipe)),
      read_event_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      write_event_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

std::unique_ptr<PipeEnd> PipeEnd::CreateServer(const std::string& channel_id) {
  base::win::ScopedFileHandle pipe = IPC::Channel::CreateServerPipe(channel_id);
  if (!pipe) return nullptr;
  std::unique_ptr<PipeEnd> end(new PipeEnd(std::move(pipe)));
  if (!end->read_event_ || !end->write_event_) return nullptr;
  return end;
}

std::unique_ptr<PipeEnd> PipeEnd::OpenClient(const std::string& channel_id) {
  constexpr DWORD kClientFlags =
      FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION;
  base::win::ScopedFileHandle pipe(::CreateFileW(IPC::Channel::PipeName(channel_id).c_str(),
                                                 GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                                 OPEN_EXISTING, kClientFlags, nullptr));
  if (!pipe) return nullptr;
  std::unique_ptr<PipeEnd> end(new PipeEnd(std::move(pipe)));
  if (!end->read_event_ || !end->write_event_) return nullptr;
  return end;
}

bool PipeEnd::Finish(BOOL started, OVERLAPPED* overlapped, DWORD* bytes) {
  if (!started && ::GetLastError() != ERROR_IO_PENDING) return false;
  return ::GetOverlappedResult(pipe_.Get(), overlapped, bytes, TRUE) != FALSE;
}

bool PipeEnd::WaitForClient() {
  OVERLAPPED overlapped = {};
  overlapped.hEvent = read_event_.Get();
  const BOOL started = ::ConnectNamedPipe(pipe_.Get(), &overlapped);
  if (!started && ::GetLastError() == ERROR_PIPE_CONNECTED) return true;
  DWORD bytes = 0;
  return Finish(started, &overlapped, &bytes);
}

bool PipeEnd::Write(const char* data, std::size_t size) {
  OVERLAPPED overlapped = {};
  overlapped.hEvent = write_event_.Get();
  DWORD written = 0;
  const BOOL started =
      ::WriteFile(pipe_.Get(), data, static_cast<DWORD>(size), nullptr, &overlapped);
  return Finish(started, &overlapped, &written) && written == size;
}

std::size_t PipeEnd::ReadSome(char* buffer, std::size_t size) {
  OVERLAPPED overlapped = {};
  overlapped.hEvent = read_event_.Get();
  DWORD read = 0;
  const BOOL started =
      ::ReadFile(pipe_.Get(), buffer, static_cast<DWORD>(size), nullptr, &overlapped);
  if (!Finish(started, &overlapped, &read)) return 0;
  return read;
}

bool PipeEnd::ReadExactly(char* buffer, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const std::size_t read = ReadSome(buffer + done, size - done);
    if (read == 0) return false;
    done += read;
  }
  return true;
}

void PipeEnd::Disconnect() {
  // Cancelling first releases a client end too, which cannot be disconnected.
  ::CancelIoEx(pipe_.Get(), nullptr);
  ::DisconnectNamedPipe(pipe_.Get());
}

}  // namespace test_support
