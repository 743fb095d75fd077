// The browser's side of a channel for the interception tests: the host's channel, the send gate
// and the interceptions in this process, and a thread that answers the host from the browser
// simulator's own model (its cookie jar and history) over the real pipe. A test can make the
// browser misbehave for the next cookie queries: an empty line, a reply error, a huge line, or
// no reply at all until the pipe is closed.
#ifndef TESSEL_TESTS_INTERCEPTION_SIMULATED_BROWSER_H_
#define TESSEL_TESTS_INTERCEPTION_SIMULATED_BROWSER_H_

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/win/message_loop.h"
#include "host/win/child_process_ie.h"
#include "tests/support/pipe_end.h"
#include "tools/browser_sim/browser_model.h"

namespace interception_test {

// A ViewHostMsg_SetCookie as the browser received it.
struct ReceivedCookie {
  std::string url;
  bool from_network = false;
  std::string line;
};

enum class CookieAnswer {
  kModel,       // the jar's answer
  kEmpty,       // an empty line
  kReplyError,  // the reply-error flag
  kHuge,        // a 2 MiB line
  kNever,       // no reply; the pipe is closed once the request arrived
};

class SimulatedBrowser {
 public:
  SimulatedBrowser() = default;
  SimulatedBrowser(const SimulatedBrowser&) = delete;
  SimulatedBrowser& operator=(const SimulatedBrowser&) = delete;
  ~SimulatedBrowser();

  // Main thread: opens a fresh channel (a new main-thread object of the one process object) and
  // hands its gate to the interceptions. False when the channel did not connect.
  [[nodiscard]] bool Connect(base::MessageLoop& loop);

  // The model the answers come from; lock it while using it.
  [[nodiscard]] std::unique_lock<std::mutex> Lock() { return std::unique_lock(model_lock_); }
  [[nodiscard]] browser_sim::BrowserModel& model() noexcept { return model_; }

  void AnswerCookies(CookieAnswer answer) noexcept { answer_.store(answer); }
  // The SetCookie messages received so far, and forgets them.
  [[nodiscard]] std::vector<ReceivedCookie> TakeCookies();
  // Waits until count SetCookie messages have arrived (at most 10 s).
  [[nodiscard]] bool WaitForCookies(std::size_t count);
  [[nodiscard]] int cookie_queries() const noexcept { return cookie_queries_.load(); }

  [[nodiscard]] static std::int64_t Now();

 private:
  void Serve();
  void Disconnect();

  std::unique_ptr<ChildProcess_IE> process_;
  std::unique_ptr<test_support::PipeEnd> end_;
  std::thread reader_;
  std::mutex model_lock_;
  browser_sim::BrowserModel model_{browser_sim::BrowserModel::Settings{}};
  std::vector<ReceivedCookie> cookies_;  // under model_lock_
  std::atomic<CookieAnswer> answer_{CookieAnswer::kModel};
  std::atomic<int> cookie_queries_{0};
  int generation_ = 0;
};

// The process's one browser, connected before the first test.
SimulatedBrowser& Browser();

}  // namespace interception_test

#endif  // TESSEL_TESTS_INTERCEPTION_SIMULATED_BROWSER_H_
