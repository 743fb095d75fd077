// Worker threads, kernel events and event watching.
#include "base/win/thread.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <memory>
#include <vector>

#include "base/win/event_watcher.h"
#include "base/win/message_loop.h"
#include "base/win/waitable_event.h"

namespace base {
namespace {

using Kind = MessageLoop::Kind;

TEST(ThreadTest, RunsItsLoopOnItsOwnThreadAndFinishesQueuedWorkOnStop) {
  for (const Kind kind : {Kind::kIo, Kind::kUi}) {
    SCOPED_TRACE(static_cast<int>(kind));
    Thread thread("Tessel_TestThread");
    ASSERT_TRUE(thread.Start(kind, 256 * 1024));
    MessageLoop* const loop = thread.message_loop();
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ(loop->kind(), kind);
    EXPECT_EQ(loop->thread_name(), "Tessel_TestThread");
    EXPECT_NE(thread.thread_id(), ::GetCurrentThreadId());
    std::atomic<int> ran{0};
    DWORD ran_on = 0;
    MessageLoop* current_there = nullptr;
    loop->Post([&] {
      ran_on = ::GetCurrentThreadId();
      current_there = MessageLoop::current();
    });
    for (int i = 0; i < 50; ++i) loop->Post([&] { ++ran; });
    thread.Stop();  // the loop quits only after what was posted before
    EXPECT_EQ(ran.load(), 50);
    EXPECT_EQ(current_there, loop);
    EXPECT_NE(ran_on, ::GetCurrentThreadId());
    EXPECT_EQ(thread.message_loop(), nullptr);
    thread.Stop();  // stopping twice is harmless
  }
}

TEST(WaitableEventTest, ManualAndAutomaticReset) {
  WaitableEvent manual(true, false);
  EXPECT_FALSE(manual.IsSet());
  manual.Signal();
  EXPECT_TRUE(manual.IsSet());
  EXPECT_TRUE(manual.IsSet());  // stays signalled
  manual.Reset();
  EXPECT_FALSE(manual.TimedWait(10));

  WaitableEvent automatic(false, true);
  EXPECT_TRUE(automatic.IsSet());
  EXPECT_FALSE(automatic.IsSet());  // the first wait consumed the signal
}

TEST(WaitableEventTest, WaitAnyReturnsTheFirstSignalledOfUpToSixtyFour) {
  std::vector<std::unique_ptr<WaitableEvent>> events;
  std::vector<WaitableEvent*> pointers;
  for (int i = 0; i < 64; ++i) {
    events.push_back(std::make_unique<WaitableEvent>(true, false));
    pointers.push_back(events.back().get());
  }
  events[63]->Signal();
  EXPECT_EQ(WaitableEvent::WaitAny(pointers.data(), 64), 63u);
  events[5]->Signal();
  EXPECT_EQ(WaitableEvent::WaitAny(pointers.data(), 64), 5u);  // the lowest signalled index

  // Signalled from another thread while waiting.
  Thread signaller("signaller");
  ASSERT_TRUE(signaller.Start(Kind::kIo));
  WaitableEvent first(false, false);
  WaitableEvent second(false, false);
  signaller.message_loop()->PostAfter([&] { second.Signal(); }, 30);
  WaitableEvent* two[] = {&first, &second};
  EXPECT_EQ(WaitableEvent::WaitAny(two, 2), 1u);
}

TEST(WaitableEventDeathTest, WaitingForMoreThanSixtyFourStopsTheProcess) {
  std::vector<std::unique_ptr<WaitableEvent>> events;
  std::vector<WaitableEvent*> pointers;
  for (int i = 0; i < 65; ++i) {
    events.push_back(std::make_unique<WaitableEvent>(true, true));
    pointers.push_back(events.back().get());
  }
  EXPECT_DEATH(static_cast<void>(WaitableEvent::WaitAny(pointers.data(), 65)),
               "Check failed: count <= MAXIMUM_WAIT_OBJECTS");
}

class RecordingDelegate : public EventWatcher::Delegate {
 public:
  void EventSignalled(HANDLE event) override {
    signalled.push_back(event);
    thread = ::GetCurrentThreadId();
    if (on_signal) on_signal();
  }
  std::vector<HANDLE> signalled;
  DWORD thread = 0;
  std::function<void()> on_signal;
};

TEST(EventWatcherTest, TheDelegateRunsOnceOnTheWatchingLoop) {
  MessageLoop loop(Kind::kUi);
  WaitableEvent event(true, false);
  RecordingDelegate delegate;
  delegate.on_signal = [&] { loop.Quit(); };
  EventWatcher watcher;
  ASSERT_TRUE(watcher.Watch(event.handle(), &delegate));
  EXPECT_EQ(watcher.GetWatchedEvent(), event.handle());
  // One event at a time.
  WaitableEvent other(true, false);
  EXPECT_FALSE(watcher.Watch(other.handle(), &delegate));
  Thread signaller("signaller");
  ASSERT_TRUE(signaller.Start(Kind::kIo));
  signaller.message_loop()->PostAfter([&] { event.Signal(); }, 20);
  loop.Run();
  ASSERT_EQ(delegate.signalled.size(), 1u);
  EXPECT_EQ(delegate.signalled[0], event.handle());
  EXPECT_EQ(delegate.thread, ::GetCurrentThreadId());
  // The watch ended with the signal: a new one may start.
  EXPECT_EQ(watcher.GetWatchedEvent(), nullptr);
  EXPECT_TRUE(watcher.Watch(other.handle(), &delegate));
  EXPECT_TRUE(watcher.StopWatch());
}

TEST(EventWatcherTest, TheDelegateMayWatchAgain) {
  MessageLoop loop(Kind::kIo);
  WaitableEvent event(false, true);  // auto-reset, signalled: each watch sees one signal
  RecordingDelegate delegate;
  EventWatcher watcher;
  delegate.on_signal = [&] {
    if (delegate.signalled.size() < 3) {
      event.Signal();
      EXPECT_TRUE(watcher.Watch(event.handle(), &delegate));
    } else {
      loop.Quit();
    }
  };
  ASSERT_TRUE(watcher.Watch(event.handle(), &delegate));
  loop.Run();
  EXPECT_EQ(delegate.signalled.size(), 3u);
}

TEST(EventWatcherTest, AStoppedWatchNeverCallsTheDelegate) {
  MessageLoop loop(Kind::kIo);
  WaitableEvent event(true, false);
  RecordingDelegate delegate;
  EventWatcher watcher;
  ASSERT_TRUE(watcher.Watch(event.handle(), &delegate));
  // Signalled, and the pool's callback may already have posted its task: stopping still wins.
  event.Signal();
  ::Sleep(50);  // widens the race on purpose: the pool's callback runs and posts before the stop
  EXPECT_TRUE(watcher.StopWatch());
  EXPECT_FALSE(watcher.StopWatch());
  // Fence: a task the pool's callback posted before the stop is queued ahead of this one.
  loop.Post([&] { loop.Quit(); });
  loop.Run();
  EXPECT_TRUE(delegate.signalled.empty());
}

TEST(EventWatcherTest, TheLoopGoingAwayEndsTheWatch) {
  WaitableEvent event(true, false);
  RecordingDelegate delegate;
  EventWatcher watcher;
  {
    MessageLoop loop(Kind::kIo);
    ASSERT_TRUE(watcher.Watch(event.handle(), &delegate));
  }
  EXPECT_EQ(watcher.GetWatchedEvent(), nullptr);
  event.Signal();
  // Nothing can be waited for here: a watch wrongly kept would call the delegate (or post to the
  // destroyed loop) from the pool within this time.
  ::Sleep(30);
  EXPECT_TRUE(delegate.signalled.empty());
}

}  // namespace
}  // namespace base
