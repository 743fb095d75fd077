/*
 * Client end of the test channel. Connect opens the per-process pipe in message read mode. Call
 * writes one escaped request and collects one reply message with overlapped I/O, dispatching the
 * calling thread's window messages while it waits. ReadLog, LastSeq and WaitFor are built on Call,
 * and WaitFor polls ReadLog until a matching entry appears. A failed or timed-out transfer closes
 * the pipe, after which every call returns its failure value at once.
 */
#include "channel/standin_channel.h"

#include <charconv>
#include <utility>

namespace standin {
namespace {

// Each overlapped write or read gives up after this long and has its I/O cancelled.
constexpr DWORD kCallTimeoutMs = 60000;

// Widens byte by byte, which is enough for the ASCII pipe name built by PipeNameFor.
std::wstring Widen(const std::string& text) {
  std::wstring out;
  for (char c : text) out.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
  return out;
}

// A manual-reset event, not signalled.
base::win::ScopedHandle NewEvent() noexcept {
  return base::win::ScopedHandle(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
}

// One overlapped operation waited for with message dispatching. Returns the transferred count,
// or nullopt; more_data tells a message read that needs another read.
std::optional<DWORD> Complete(HANDLE pipe, OVERLAPPED& overlapped, BOOL started, bool& more_data) {
  more_data = false;
  DWORD done = 0;
  // started is the WriteFile or ReadFile result; when it is FALSE, only ERROR_IO_PENDING and
  // ERROR_MORE_DATA mean the operation is under way or partly done.
  if (!started) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_MORE_DATA) {
      more_data = true;
    } else if (error != ERROR_IO_PENDING) {
      return std::nullopt;
    }
  }
  // A synchronous completion also signals the event, so in that case this returns at once.
  if (!WaitPumping(overlapped.hEvent, kCallTimeoutMs)) {
    ::CancelIo(pipe);
    return std::nullopt;
  }
  // In message mode ERROR_MORE_DATA reports a message longer than the buffer: done bytes arrived,
  // and the rest waits for another read.
  if (!::GetOverlappedResult(pipe, &overlapped, &done, FALSE)) {
    if (::GetLastError() != ERROR_MORE_DATA) return std::nullopt;
    more_data = true;
  }
  return done;
}

}  // namespace

bool WaitPumping(HANDLE event, DWORD timeout_ms) {
  // left shrinks toward zero; once the deadline has passed, a zero-length wait returns false
  // unless the event or input is already ready.
  const ULONGLONG deadline = ::GetTickCount64() + timeout_ms;
  for (;;) {
    const ULONGLONG now = ::GetTickCount64();
    const DWORD left = now >= deadline ? 0 : static_cast<DWORD>(deadline - now);
    const DWORD result =
        ::MsgWaitForMultipleObjectsEx(1, &event, left, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    if (result == WAIT_OBJECT_0) return true;
    // WAIT_OBJECT_0 + 1 means input is queued; MWMO_INPUTAVAILABLE makes this hold even for
    // messages already seen but not removed, so the queue is drained before waiting again.
    if (result != WAIT_OBJECT_0 + 1) return false;
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&message);
      ::DispatchMessageW(&message);
    }
  }
}

void PumpFor(DWORD duration_ms) {
  // The event is never signalled, so the wait always lasts the full duration.
  const base::win::ScopedHandle never = NewEvent();
  static_cast<void>(WaitPumping(never.Get(), duration_ms));
}

StandinChannel::StandinChannel(StandinChannel&& other) noexcept = default;
StandinChannel& StandinChannel::operator=(StandinChannel&& other) noexcept = default;
StandinChannel::~StandinChannel() = default;

void StandinChannel::Close() noexcept { pipe_.Reset(); }

std::optional<StandinChannel> StandinChannel::Connect(DWORD process_id, DWORD timeout_ms) {
  const std::wstring name = Widen(PipeNameFor(process_id));
  const ULONGLONG deadline = ::GetTickCount64() + timeout_ms;
  for (;;) {
    base::win::ScopedFileHandle pipe(::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                                   nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED,
                                                   nullptr));
    if (pipe) {
      // Message read mode makes each ReadFile in Call return at most one reply message, with
      // ERROR_MORE_DATA when the message is longer than the buffer.
      DWORD mode = PIPE_READMODE_MESSAGE;
      if (!::SetNamedPipeHandleState(pipe.Get(), &mode, nullptr, nullptr)) return std::nullopt;
      return StandinChannel(std::move(pipe));
    }
    const DWORD error = ::GetLastError();
    // The deadline is checked only after an attempt, so even a zero timeout tries once.
    if (::GetTickCount64() >= deadline) return std::nullopt;
    // ERROR_PIPE_BUSY means the pipe exists but every instance is taken, so this waits up to 100
    // ms for one to free up.
    if (error == ERROR_PIPE_BUSY) {
      ::WaitNamedPipeW(name.c_str(), 100);
    } else {
      PumpFor(50);  // not there yet: the process may still be starting its first control
    }
  }
}

std::optional<ChannelReply> StandinChannel::Call(const std::vector<std::string>& fields) {
  // Once a failed call has closed the pipe, every later call returns nullopt here; only a new
  // Connect gives a working channel.
  if (!pipe_) return std::nullopt;
  // Requests over the limit are sent anyway: the control refuses them with an answer.
  const std::string request = JoinFields(fields);
  const base::win::ScopedHandle event = NewEvent();
  OVERLAPPED overlapped{};
  overlapped.hEvent = event.Get();
  bool more = false;
  const BOOL wrote = ::WriteFile(pipe_.Get(), request.data(), static_cast<DWORD>(request.size()),
                                 nullptr, &overlapped);
  const std::optional<DWORD> written = Complete(pipe_.Get(), overlapped, wrote, more);
  // A partial write is treated like a failure and closes the pipe.
  if (!written || *written != request.size()) {
    Close();
    return std::nullopt;
  }
  std::string reply;
  // Replies longer than 64 KiB arrive in several reads, each appending to reply for as long as
  // more stays true.
  std::vector<char> buffer(64 * 1024);
  do {
    ::ResetEvent(event.Get());
    overlapped = OVERLAPPED{};
    overlapped.hEvent = event.Get();
    const BOOL read = ::ReadFile(pipe_.Get(), buffer.data(), static_cast<DWORD>(buffer.size()),
                                 nullptr, &overlapped);
    const std::optional<DWORD> got = Complete(pipe_.Get(), overlapped, read, more);
    if (!got) {
      Close();
      return std::nullopt;
    }
    reply.append(buffer.data(), *got);
  } while (more);
  return ParseReply(reply);
}

std::vector<LogEntry> StandinChannel::ReadLog(uint64_t from) {
  std::vector<LogEntry> entries;
  const std::optional<ChannelReply> reply = Call({"log", std::to_string(from)});
  if (!reply || !reply->ok) return entries;
  size_t start = 0;
  const std::string& text = reply->payload;
  // Lines are split on line feeds, which escaped values never contain; a line that fails to parse
  // is skipped.
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    if (std::optional<LogEntry> entry =
            ParseLogLine(std::string_view(text).substr(start, end - start))) {
      entries.push_back(std::move(*entry));
    }
    start = end + 1;
  }
  return entries;
}

uint64_t StandinChannel::LastSeq() {
  const std::optional<ChannelReply> reply = Call({"last"});
  uint64_t seq = 0;
  if (reply && reply->ok) {
    // A payload that is not a number leaves seq at 0, the same result as a failed call.
    std::from_chars(reply->payload.data(), reply->payload.data() + reply->payload.size(), seq);
  }
  return seq;
}

std::optional<LogEntry> StandinChannel::WaitFor(uint64_t from,
                                                const std::function<bool(const LogEntry&)>& match,
                                                DWORD timeout_ms) {
  const ULONGLONG deadline = ::GetTickCount64() + timeout_ms;
  uint64_t next = from;
  for (;;) {
    // next moves past every entry read, so each entry is tested only once. For example, starting
    // from 5 with entries 5 to 7 unmatched, the next poll asks for 8.
    for (LogEntry& entry : ReadLog(next)) {
      next = entry.seq + 1;
      if (match(entry)) return std::move(entry);
    }
    // Checked after each read, so at least one read happens; a pipe closed by a failed Call ends
    // the wait early.
    if (::GetTickCount64() >= deadline || !pipe_) return std::nullopt;
    PumpFor(20);
  }
}

}  // namespace standin
