// SendGate: threads other than the main thread never reach a channel that shutdown has
// destroyed. Closing waits for a send in progress and refuses every later one.
#include "host/win/send_gate.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <thread>

namespace {

// A sender that blocks its first send until released, and counts what it got.
class SlowSender : public IPC::Message::Sender {
 public:
  bool Send(std::unique_ptr<IPC::Message> /*message*/) override {
    ++received;
    entered.store(true);
    while (!release.load()) ::Sleep(1);
    return true;
  }
  std::atomic<int> received = 0;
  std::atomic<bool> entered = false;
  std::atomic<bool> release = false;
};

TEST(SendGateTest, CloseWaitsForTheSendInProgressAndRefusesLaterOnes) {
  SlowSender sender;
  const auto gate = base::MakeRefCounted<SendGate>(&sender);
  std::atomic<bool> sent = false;
  std::thread control_thread([&] { sent.store(gate->Send(std::make_unique<IPC::Message>())); });
  while (!sender.entered.load()) ::Sleep(1);

  std::atomic<bool> closed = false;
  std::thread main_thread([&] {
    gate->Close();
    closed.store(true);
  });
  ::Sleep(100);
  EXPECT_FALSE(closed.load()) << "the send in progress still uses the channel";
  sender.release.store(true);
  control_thread.join();
  main_thread.join();
  EXPECT_TRUE(sent.load());
  EXPECT_TRUE(closed.load());

  EXPECT_FALSE(gate->Send(std::make_unique<IPC::Message>()));
  EXPECT_EQ(sender.received.load(), 1) << "nothing reaches the sender after the close";
  EXPECT_TRUE(gate->closed());
}

}  // namespace
