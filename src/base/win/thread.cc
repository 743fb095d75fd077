/*
 * Runs a MessageLoop on a new Win32 thread for its owner. Start creates an auto-reset event,
 * launches the thread through the static ThreadMain trampoline and blocks until Main has built the
 * loop on that thread's stack, stored it in message_loop_ and signalled, so message_loop() is
 * usable as soon as Start returns true. Stop posts a quit task to that loop and waits for the
 * thread to end, and the destructor calls Stop. Main also names the thread for a debugger by
 * raising an exception that a briefly installed vectored handler continues.
 */
#include "base/win/thread.h"

namespace base {
namespace {

// Thread names for a debugger: the exception the Visual Studio debugger family reads the name
// from. Raised only under a debugger; the vectored handler continues it when the debugger did not.
constexpr DWORD kSetThreadNameException = 0x406D1388;

#pragma pack(push, 8)
struct ThreadNameInfo {
  DWORD type;       // 0x1000
  LPCSTR name;      // the name, in 8-bit characters
  DWORD thread_id;  // -1: the calling thread
  DWORD flags;      // reserved, 0
};
#pragma pack(pop)

LONG CALLBACK ContinueThreadNameException(EXCEPTION_POINTERS* pointers) {
  return pointers->ExceptionRecord->ExceptionCode == kSetThreadNameException
             ? EXCEPTION_CONTINUE_EXECUTION
             : EXCEPTION_CONTINUE_SEARCH;
}

void NameThreadForDebugger(const std::string& name) {
  if (!::IsDebuggerPresent()) return;
  ThreadNameInfo info = {0x1000, name.c_str(), static_cast<DWORD>(-1), 0};
  // The first argument of 1 puts this handler ahead of other vectored handlers; it is removed
  // right after the single raise, so it never stays installed.
  void* const handler = ::AddVectoredExceptionHandler(1, &ContinueThreadNameException);
  ::RaiseException(kSetThreadNameException, 0, sizeof(info) / sizeof(ULONG_PTR),
                   reinterpret_cast<const ULONG_PTR*>(&info));
  if (handler) ::RemoveVectoredExceptionHandler(handler);
}

}  // namespace

Thread::Thread(std::string name) : name_(std::move(name)) {}

Thread::~Thread() { Stop(); }

bool Thread::Start(MessageLoop::Kind kind, std::size_t stack_size) {
  // A second Start while a thread exists fails instead of replacing the running thread's handle.
  if (thread_) return false;
  kind_ = kind;
  startup_event_.Reset(::CreateEventW(nullptr, FALSE, FALSE, nullptr));
  if (!startup_event_) return false;
  DWORD thread_id = 0;
  thread_.Reset(::CreateThread(nullptr, stack_size, &Thread::ThreadMain, this,
                               stack_size ? STACK_SIZE_PARAM_IS_A_RESERVATION : 0, &thread_id));
  if (!thread_) {
    startup_event_.Reset();
    return false;
  }
  ::WaitForSingleObject(startup_event_.Get(), INFINITE);
  startup_event_.Reset();
  return true;
}

void Thread::Stop() {
  // Returns at once when the thread was never started, has already been stopped, or a Stop on this
  // object is already under way.
  if (!thread_ || stopping_) return;
  stopping_ = true;
  message_loop_->Post([] { MessageLoop::current()->Quit(); });
  ::WaitForSingleObject(thread_.Get(), INFINITE);
  thread_.Reset();
  stopping_ = false;
}

DWORD WINAPI Thread::ThreadMain(void* self) {
  static_cast<Thread*>(self)->Main();
  return 0;
}

void Thread::Main() {
  MessageLoop loop(kind_);
  thread_id_ = ::GetCurrentThreadId();
  NameThreadForDebugger(name_);
  loop.set_thread_name(name_);
  message_loop_ = &loop;
  ::SetEvent(startup_event_.Get());
  loop.Run();
  message_loop_ = nullptr;
  thread_id_ = 0;
}

}  // namespace base
