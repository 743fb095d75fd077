#include "host/win/child_process_ie.h"

#include "base/logging.h"
#include "host/win/child_thread_ie.h"

ChildProcess_IE* ChildProcess_IE::child_process_ = nullptr;

ChildProcess_IE::ChildProcess_IE()
    : shutdown_event_(/*manual_reset=*/true, /*initially_signaled=*/false),
      io_thread_("Tessel_ChildIOThread") {
  child_process_ = this;
  if (!io_thread_.Start(base::MessageLoop::Kind::kIo)) {
    // The channel then reports an error at once and the process ends normally.
    const DWORD error = ::GetLastError();
    base::Log(base::LOG_ERROR) << "cannot start the IO thread: " << error;
  }
}

ChildProcess_IE::~ChildProcess_IE() {
  // Wake every thread blocked in a synchronous send before its channel goes away.
  shutdown_event_.Signal();
  main_thread_.reset();
  child_process_ = nullptr;
  io_thread_.Stop();
  // The shutdown event's handle is closed with the member.
}

void ChildProcess_IE::set_main_thread(std::unique_ptr<ChildThread_IE> main_thread) {
  main_thread_ = std::move(main_thread);
}

void ChildProcess_IE::AddProcessRef() { ++ref_count_; }

void ChildProcess_IE::ReleaseProcessRef() {
  --ref_count_;
  if (ref_count_ != 0 || !main_thread_) return;
  if (main_thread_->channel_error_seen() || !main_thread_->check_before_shutdown()) {
    main_thread_->QuitCurrentLoop();
  }
}
