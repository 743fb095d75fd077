// Runs the calling thread's MessageLoop until a condition holds, for tests whose effects arrive as
// tasks or window messages.
//
//   EXPECT_TRUE(test_support::RunLoopUntil([&] { return listener.count() == 2; }));
#ifndef TESSEL_TESTS_SUPPORT_RUN_LOOP_H_
#define TESSEL_TESTS_SUPPORT_RUN_LOOP_H_

#include <windows.h>

#include <functional>
#include <memory>

#include "base/win/message_loop.h"

namespace test_support {

namespace detail {

struct RunLoopState {
  std::function<bool()> done;
  ULONGLONG deadline = 0;
  base::MessageLoop* loop = nullptr;
  bool finished = false;  // the caller has returned: a check still queued does nothing
};

inline void CheckRunLoopState(const std::shared_ptr<RunLoopState>& state) {
  if (state->finished) return;
  if (state->done() || ::GetTickCount64() >= state->deadline) {
    state->loop->Quit();
    return;
  }
  state->loop->PostAfter([state] { CheckRunLoopState(state); }, 5);
}

}  // namespace detail

// Runs the current loop until done() holds (checked every few milliseconds) or timeout_ms pass;
// returns done(). A run that something else quits meanwhile is resumed.
inline bool RunLoopUntil(std::function<bool()> done, DWORD timeout_ms = 10000) {
  auto state = std::make_shared<detail::RunLoopState>();
  state->done = std::move(done);
  state->deadline = ::GetTickCount64() + timeout_ms;
  state->loop = base::MessageLoop::current();
  state->loop->Post([state] { detail::CheckRunLoopState(state); });
  do {
    state->loop->Run();
  } while (!state->done() && ::GetTickCount64() < state->deadline);
  state->finished = true;
  return state->done();
}

}  // namespace test_support

#endif  // TESSEL_TESTS_SUPPORT_RUN_LOOP_H_
