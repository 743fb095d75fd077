/*
 * Serves the process's test channel over a named pipe whose name is built from the process id. One
 * detached thread creates pipe instances and waits for clients, and each connected client gets its
 * own detached thread that reads whole messages and writes one reply per message. Requests about
 * the whole process (list, heap, sockets, last, log) are answered on that connection thread.
 * Requests for one control are handed to the control's thread: kChannelMessage is sent to its
 * notify window with a ChannelCall on the sender's stack, and RunChannelCall fills in the reply
 * there and returns 1, which the sender requires.
 */
#include "channel_server.h"

#include <charconv>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include "base/win/scoped_handle.h"
#include "base/win/system_information.h"
#include "base/win/text_conversion.h"
#include "call_log.h"
#include "channel/protocol.h"
#include "control_messages.h"
#include "control_registry.h"
#include "text.h"
#include "web_browser_control.h"

namespace standin {

using base::win::FromUtf8Lossy;
using base::win::ScopedFileHandle;
namespace {

// Both pipe buffer sizes and the size of each ReadFile chunk; a longer message arrives over
// several reads.
constexpr DWORD kPipeBuffer = 64 * 1024;
// How long a connection thread waits for a control's thread to handle kChannelMessage before
// treating the control as not answering.
constexpr UINT kControlTimeoutMs = 30000;

std::string Error(std::string_view why) { return FormatReply({false, std::string(why)}); }

// The bytes of every allocated block of the process's heaps: a leak figure that only code inside
// the process can take (the controls live in the host under test).
std::string HeapBytes() {
  // Sized by a first call that only counts, plus slack for heaps created before the second call;
  // if there are still more heaps than slots, count exceeds the size and the request fails.
  std::vector<HANDLE> heaps(::GetProcessHeaps(0, nullptr) + 8);
  const DWORD count = ::GetProcessHeaps(static_cast<DWORD>(heaps.size()), heaps.data());
  if (count == 0 || count > heaps.size()) return Error("no heaps");
  long long total = 0;
  for (DWORD i = 0; i < count; ++i) {
    // The lock keeps other threads from changing the heap while it is walked; heaps walked before
    // a failing lock have already been unlocked.
    if (!::HeapLock(heaps[i])) return Error("a heap cannot be locked");
    // A zeroed entry (null lpData) makes HeapWalk start at the heap's first entry.
    PROCESS_HEAP_ENTRY entry = {};
    while (::HeapWalk(heaps[i], &entry)) {
      // Only busy entries are allocated blocks; free blocks and region or overhead entries add
      // nothing.
      if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) total += entry.cbData;
    }
    ::HeapUnlock(heaps[i]);
  }
  return FormatReply({true, std::to_string(total)});
}

// The sockets among the process's handles: under Wine each connection the engine keeps in its
// HTTP connection pool is one, held a minute or two after its last request whatever the host
// does. Each handle is asked for SO_TYPE, which only a socket answers. Winsock is not loaded by
// this count: before the engine loads it there are no sockets.
std::string SocketHandles() {
  // Only looks up an already loaded ws2_32.dll, so when Winsock is absent the answer is 0 without
  // loading it.
  const HMODULE winsock = ::GetModuleHandleW(L"ws2_32.dll");
  if (!winsock) return FormatReply({true, "0"});
  using GetSocketOption = int(WINAPI*)(UINT_PTR, int, int, char*, int*);
  const auto get_option = reinterpret_cast<GetSocketOption>(
      reinterpret_cast<void*>(::GetProcAddress(winsock, "getsockopt")));
  const std::optional<std::vector<HANDLE>> handles =
      base::win::HandlesOfProcess(::GetCurrentProcessId());
  if (!get_option || !handles) return Error("the handle table cannot be read");
  constexpr int kSolSocket = 0xffff;
  constexpr int kSoType = 0x1008;
  long long sockets = 0;
  for (const HANDLE handle : *handles) {
    int type = 0;
    int length = sizeof(type);
    // getsockopt returns 0 only for a socket handle; any other handle fails and is not counted.
    if (get_option(reinterpret_cast<UINT_PTR>(handle), kSolSocket, kSoType,
                   reinterpret_cast<char*>(&type), &length) == 0) {
      ++sockets;
    }
  }
  return FormatReply({true, std::to_string(sockets)});
}

std::string List() {
  std::string lines;
  for (const ControlEntry& entry : ControlRegistry::Get().List()) {
    // Asks each control for its state on the control's own thread, through the same hand-over as a
    // control request.
    ChannelCall call{{"state", std::to_string(entry.id)}, {}};
    DWORD_PTR result = 0;
    std::string state;
    // A control whose send fails or times out is still listed, with an empty state: two controls
    // where only 1 answers give "1\t<its state>\n2\t".
    if (::SendMessageTimeoutW(entry.notify, kChannelMessage, 0, reinterpret_cast<LPARAM>(&call),
                              SMTO_NORMAL, kControlTimeoutMs, &result)) {
      state = call.reply;
    }
    if (!lines.empty()) lines.push_back('\n');
    lines += std::to_string(entry.id) + "\t" + state;
  }
  return FormatReply({true, lines});
}

// Reads one message; false at the end of the connection. A message larger than the limit is
// read to its end and reported as too large.
bool ReadMessage(HANDLE pipe, std::string& message, bool& too_large) {
  message.clear();
  too_large = false;
  char buffer[kPipeBuffer];
  for (;;) {
    DWORD read = 0;
    const BOOL ok = ::ReadFile(pipe, buffer, sizeof buffer, &read, nullptr);
    // In message mode ReadFile fails with ERROR_MORE_DATA while the message is longer than the
    // buffer, and the next pass reads the rest; any other failure, such as the client closing,
    // ends the connection.
    if (!ok && ::GetLastError() != ERROR_MORE_DATA) return false;
    // Chunks past kMaxMessage are dropped but still read, so the following ReadFile starts on the
    // next message instead of the rest of this one.
    if (message.size() + read <= kMaxMessage) {
      message.append(buffer, read);
    } else {
      too_large = true;
    }
    // Success means the last chunk of the message has been read.
    if (ok) return true;
  }
}

void ServeClient(ScopedFileHandle pipe) {
  std::string message;
  bool too_large = false;
  while (ReadMessage(pipe.Get(), message, too_large)) {
    const std::string reply =
        too_large ? Error("request too large") : HandleChannelRequest(message);
    DWORD written = 0;
    // A failed write ends the connection; the client sees the pipe break.
    if (!::WriteFile(pipe.Get(), reply.data(), static_cast<DWORD>(reply.size()), &written,
                     nullptr)) {
      break;
    }
  }
  ::DisconnectNamedPipe(pipe.Get());
}

void ServeForever(std::wstring name) {
  for (;;) {
    // A new instance for each client, since the previous one was moved to its client's thread;
    // message type and read mode keep each request and reply one message, and remote clients are
    // refused.
    ScopedFileHandle pipe(::CreateNamedPipeW(
        name.c_str(), PIPE_ACCESS_DUPLEX,
        PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
        PIPE_UNLIMITED_INSTANCES, kPipeBuffer, kPipeBuffer, 0, nullptr));
    // If no instance can be made, the server thread ends and the process accepts no further
    // connections.
    if (!pipe) {
      LogNote(0, "ChannelPipeFailed", LogFields().Add("error", ::GetLastError()));
      return;
    }
    // ERROR_PIPE_CONNECTED means a client connected between CreateNamedPipeW and ConnectNamedPipe,
    // which counts as success.
    const bool connected =
        ::ConnectNamedPipe(pipe.Get(), nullptr) || ::GetLastError() == ERROR_PIPE_CONNECTED;
    // A failed connect drops this instance: its handle closes when the loop goes round.
    if (!connected) continue;
    try {
      std::thread(ServeClient, std::move(pipe)).detach();
    } catch (...) {
      // No thread for this client: the pipe closes with the handle and the client sees it.
    }
  }
}

}  // namespace

void StartChannelServer() {
  static std::once_flag started;
  // The flag is set even when the thread cannot start, so a failed start is never retried.
  std::call_once(started, [] {
    const std::wstring name = FromUtf8Lossy(PipeNameFor(::GetCurrentProcessId()));
    LogNote(0, "ChannelServer", LogFields().Add("pipe", name));
    try {
      std::thread(ServeForever, name).detach();
    } catch (...) {
      LogNote(0, "ChannelServerNotStarted");
    }
  });
}

std::string HandleChannelRequest(const std::string& message) {
  const std::vector<std::string> fields = SplitFields(message);
  if (fields.empty() || fields[0].empty()) return Error("empty request");
  const std::string& command = fields[0];
  if (command == "list") return List();
  if (command == "heap") return HeapBytes();
  if (command == "sockets") return SocketHandles();
  // The sequence number of the newest call log entry, which a client can later pass to log to read
  // what came after it.
  if (command == "last") return FormatReply({true, std::to_string(CallLog::Get().LastSeq())});
  if (command == "log") {
    if (CallLog::Get().in_file()) return Error("the log goes to its file");
    uint64_t from = 1;
    if (fields.size() > 1) {
      // The optional start must be a whole unsigned number: "12" reads lines from 12 on, while
      // "12x" or "-1" is refused.
      const auto [end, error] =
          std::from_chars(fields[1].data(), fields[1].data() + fields[1].size(), from);
      if (error != std::errc() || end != fields[1].data() + fields[1].size()) {
        return Error("bad sequence number");
      }
    }
    std::string lines;
    for (const std::string& line : CallLog::Get().LinesFrom(from)) {
      if (!lines.empty()) lines.push_back('\n');
      lines += line;
    }
    return FormatReply({true, lines});
  }
  // Every other command is for one control and needs its id as the second field.
  if (fields.size() < 2) return Error("no control given");
  int id = 0;
  const auto [end, error] =
      std::from_chars(fields[1].data(), fields[1].data() + fields[1].size(), id);
  // The id must fill the whole field and fit an int: "7" looks up control 7, while "7a" or an
  // out-of-range number is refused.
  if (error != std::errc() || end != fields[1].data() + fields[1].size()) {
    return Error("bad control id");
  }
  const std::optional<ControlEntry> entry = ControlRegistry::Get().Find(id);
  if (!entry) return Error("no such control");
  // The whole field list, command and id included, is passed to the control.
  ChannelCall call{fields, {}};
  DWORD_PTR result = 0;
  if (!::SendMessageTimeoutW(entry->notify, kChannelMessage, 0, reinterpret_cast<LPARAM>(&call),
                             SMTO_NORMAL, kControlTimeoutMs, &result) ||
      result != 1) {
    return Error("the control's thread did not answer");
  }
  return call.reply;
}

LRESULT RunChannelCall(WebBrowserControl& control, LPARAM lparam) {
  auto* call = reinterpret_cast<ChannelCall*>(lparam);
  // Each channel call is recorded in the call log under the control's id with its command name, or
  // an empty name when there are no fields.
  CallLog::Get().Add(control.id(), "channel", call->fields.empty() ? "" : call->fields[0]);
  call->reply = control.RunChannelCommand(call->fields);
  return 1;
}

}  // namespace standin
