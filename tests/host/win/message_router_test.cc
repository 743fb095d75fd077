/*
 * Tests for MessageRouter_IE's dispatch. A routed message goes by routing id to the listener
 * registered last for that id. An absent or unregistered id drops the message, and
 * MSG_ROUTING_NONE is looked up like any other id. MSG_ROUTING_CONTROL messages go to the
 * overridable control handler, never to a listener registered under that id, and Send refuses. Two
 * recorders capture what reached them so each test compares plain vectors.
 */
#include "host/win/message_router_ie.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Keeps the routing id of each message handed to it, in arrival order, so a test sees which
// listener a message reached.
class RecordingListener : public IPC::Channel::Listener {
 public:
  void ReceiveMessage(const IPC::Message& message) override {
    routes.push_back(message.routing_id());
  }
  void ChannelConnected(std::int32_t) override {}
  void ChannelError() override {}

  std::vector<std::int32_t> routes;
};

// Records control message types; an empty list proves no routed message fell through to the
// control path.
class RecordingRouter : public MessageRouter_IE {
 public:
  void ReceiveControlMessage(const IPC::Message& message) override {
    control_types.push_back(message.type());
  }
  std::vector<std::uint32_t> control_types;
};

TEST(MessageRouterTest, DeliversByRoutingIdToTheListenerAddedLast) {
  RecordingListener first;
  RecordingListener second;
  MessageRouter_IE router;
  router.RegisterRoute(5, &first);
  router.RegisterRoute(5, &second);
  // Both listeners registered id 5; the test expects the second registration to replace the first,
  // not to add to it.
  EXPECT_TRUE(router.DeliverRoutedMessage(IPC::Message(5, 0x10018)));
  EXPECT_TRUE(first.routes.empty());
  EXPECT_EQ(second.routes, (std::vector<std::int32_t>{5}));
}

TEST(MessageRouterTest, AbsentAndRemovedRoutesDropTheMessage) {
  RecordingListener view;
  RecordingRouter router;
  router.RegisterRoute(5, &view);
  router.UnregisterRoute(5);
  router.UnregisterRoute(6);  // never added: nothing
  const std::int32_t routes[] = {5, 6, IPC::MSG_ROUTING_NONE, 0, -1};
  for (const std::int32_t route : routes) {
    SCOPED_TRACE(route);
    // Each id goes through DeliverRoutedMessage, whose bool shows the drop, and through
    // ReceiveMessage, which returns nothing, so only the recorders can show that drop.
    EXPECT_FALSE(router.DeliverRoutedMessage(IPC::Message(route, 0x10018)));
    router.ReceiveMessage(IPC::Message(route, 0x10018));
  }
  EXPECT_TRUE(view.routes.empty());
  EXPECT_TRUE(router.control_types.empty());
}

TEST(MessageRouterTest, MsgRoutingNoneIsLookedUpLikeAnyId) {
  RecordingListener view;
  MessageRouter_IE router;
  router.RegisterRoute(IPC::MSG_ROUTING_NONE, &view);
  router.ReceiveMessage(IPC::Message(IPC::MSG_ROUTING_NONE, 0x10018));
  EXPECT_EQ(view.routes, (std::vector<std::int32_t>{IPC::MSG_ROUTING_NONE}));
}

TEST(MessageRouterTest, ControlMessagesGoToTheControlHandlerOnly) {
  RecordingListener view;
  RecordingRouter router;
  // A listener registered under the control id must stay silent: control messages go to
  // ReceiveControlMessage instead.
  router.RegisterRoute(IPC::MSG_ROUTING_CONTROL, &view);
  router.ReceiveMessage(IPC::Message(IPC::MSG_ROUTING_CONTROL, 0x10000));
  EXPECT_EQ(router.control_types, (std::vector<std::uint32_t>{0x10000}));
  EXPECT_TRUE(view.routes.empty());
  // The base handler does nothing.
  MessageRouter_IE plain;
  // Only shows the default control handler runs without any effect this test can see.
  plain.ReceiveMessage(IPC::Message(IPC::MSG_ROUTING_CONTROL, 0x10000));
}

TEST(MessageRouterTest, TheRouterSendsNothing) {
  MessageRouter_IE router;
  // Expects Send to return false.
  EXPECT_FALSE(router.Send(std::make_unique<IPC::Message>(5, 0x20009)));
}

}  // namespace
