/*
 * Runs a MessageLoop's work over one I/O completion port. RunLoop alternates the delegate's
 * immediate, due and idle work with waits on the port, and each dequeued completion is routed by
 * its key to the handler given to AttachHandle. WakeUp posts a packet whose key and overlapped are
 * both the pump itself, so the loop can tell it from real I/O. Completions that a filtered wait
 * passes over are kept in put_aside_ and handed out first by later waits.
 */
#include "base/win/io_pump.h"

#include <algorithm>
#include <utility>

#include "base/win/clock.h"

namespace base {

// Concurrency value 1: one thread runs the port.
IoPump::IoPump() : port_(::CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 1)) {}

IoPump::~IoPump() = default;

void IoPump::Run(Delegate* delegate) {
  RunState state{delegate, false};
  // Saving and restoring state_ lets Run nest; Quit affects only the innermost run.
  RunState* const previous = std::exchange(state_, &state);
  RunLoop();
  state_ = previous;
}

void IoPump::Quit() {
  if (state_) state_->should_quit = true;
}

void IoPump::WakeUp() {
  // Only the first WakeUp since the last packet was taken posts one; if posting fails the flag is
  // reset so a later WakeUp tries again.
  if (have_work_.exchange(true)) return;  // a wake-up packet is already queued
  if (!::PostQueuedCompletionStatus(port_.Get(), 0, reinterpret_cast<ULONG_PTR>(this),
                                    reinterpret_cast<OVERLAPPED*>(this))) {
    have_work_.store(false);
  }
}

void IoPump::WakeUpAt(std::int64_t run_time) {
  // The run loop sleeps no longer than the next delayed time.
  delayed_work_time_ = run_time;
}

bool IoPump::AttachHandle(HANDLE handle, IoHandler* handler) {
  return ::CreateIoCompletionPort(handle, port_.Get(), reinterpret_cast<ULONG_PTR>(handler), 1) ==
         port_.Get();
}

void IoPump::AddObserver(Observer* observer) { observers_.push_back(observer); }

void IoPump::RemoveObserver(Observer* observer) {
  observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

DWORD IoPump::CurrentDelay() const {
  if (delayed_work_time_ == 0) return INFINITE;
  const std::int64_t remaining_us = delayed_work_time_ - WallClockNow();
  if (remaining_us <= 0) return 0;
  // Rounds up so the wait does not end before the due time (1500 us gives 2 ms); capping at
  // INFINITE - 1 keeps a long delay from meaning forever.
  const std::int64_t ms = (remaining_us + 999) / 1000;
  return ms >= INFINITE ? INFINITE - 1 : static_cast<DWORD>(ms);
}

void IoPump::RunLoop() {
  int tasks_since_poll = 0;
  for (;;) {
    bool did_work = state_->delegate->RunImmediateWork();
    if (state_->should_quit) break;
    // While tasks keep coming, completions are taken between them so that the tasks cannot hold
    // them back, though not after every task: under Wine each look into an empty port costs two
    // round trips to the server. When no task ran, the wait below takes them.
    if (did_work && ++tasks_since_poll >= kTasksPerPoll) {
      // Counts rounds in which immediate work ran; every eighth such round polls the port without
      // waiting.
      tasks_since_poll = 0;
      did_work |= WaitForCompletion(0, nullptr);
    }
    if (state_->should_quit) break;
    did_work |= state_->delegate->RunDueWork(&delayed_work_time_);
    if (state_->should_quit) break;
    if (did_work) continue;
    did_work = state_->delegate->RunIdleWork();
    if (state_->should_quit) break;
    if (did_work) continue;
    WaitForCompletion(CurrentDelay(), nullptr);
  }
}

bool IoPump::WaitForCompletion(DWORD timeout_ms, IoHandler* filter) {
  IoItem item;
  if (!TakePutAsideItem(filter, &item)) {
    if (!GetIoItem(timeout_ms, &item)) return false;
    if (IsWakeUpPacket(item)) {
      have_work_.store(false);
      return true;
    }
  }
  // Checked before the filter, so an abandoned context is freed by whichever wait takes it.
  if (!item.context->handler) {
    delete item.context;  // its owner left it to us
    return true;
  }
  if (filter && item.handler != filter) {
    put_aside_.push_back(item);
    return true;
  }
  for (Observer* observer : observers_) observer->WillProcessIoEvent();
  item.handler->CompletionArrived(item.context, item.bytes_transferred, item.error);
  for (Observer* observer : observers_) observer->DidProcessIoEvent();
  return true;
}

bool IoPump::GetIoItem(DWORD timeout_ms, IoItem* item) {
  DWORD bytes = 0;
  ULONG_PTR key = 0;
  OVERLAPPED* overlapped = nullptr;
  DWORD error = 0;
  if (!::GetQueuedCompletionStatus(port_.Get(), &bytes, &key, &overlapped, timeout_ms)) {
    if (!overlapped) return false;  // time-out: nothing was dequeued
    error = ::GetLastError();       // a failed operation
    bytes = 0;
  }
  // A successful call with no overlapped carries no operation and is dropped.
  if (!overlapped) return false;
  item->handler = reinterpret_cast<IoHandler*>(key);
  item->context = reinterpret_cast<IoContext*>(overlapped);
  item->bytes_transferred = bytes;
  item->error = error;
  return true;
}

bool IoPump::TakePutAsideItem(IoHandler* filter, IoItem* item) {
  // Without a filter any put-aside item qualifies, oldest first.
  const auto it = std::find_if(put_aside_.begin(), put_aside_.end(), [filter](const IoItem& i) {
    return !filter || i.handler == filter;
  });
  if (it == put_aside_.end()) return false;
  *item = *it;
  put_aside_.erase(it);
  return true;
}

bool IoPump::IsWakeUpPacket(const IoItem& item) const noexcept {
  const void* const self = this;
  return static_cast<const void*>(item.handler) == self &&
         static_cast<const void*>(item.context) == self;
}

}  // namespace base
