/*
 * Tests BrowserModel, a simulated browser that answers synchronous view-host requests and learns
 * state from the asynchronous messages it observes. Each test builds requests with the real
 * message classes, passes them to Answer with a fixed geometry and clock, and reads the reply back
 * through the message's own ReplyParam. Observe calls and changes to history or settings must come
 * before the Answer they should affect, because the model answers from what it has recorded so
 * far. Replies are checked for pairing (type, routing, message id) as well as for content.
 */
#include "tools/browser_sim/browser_model.h"

#include <gtest/gtest.h>

#include <memory>
#include <tuple>

#include "ipc/ipc_sync_message.h"
#include "ipc/messages/view_host_messages.h"

namespace {

using browser_sim::BrowserModel;
using browser_sim::WindowGeometry;

// Passed as the current time to every Observe and Answer call, so nothing here depends on the real
// clock.
constexpr std::int64_t kNow = 1700000000;
constexpr std::uint32_t kTabWindow = 0x1234;

// Stands in for the window system. Only kTabWindow has rectangles, and any other handle gets an
// empty gfx::Rect, so the GetWindowRect results can be compared exactly.
class FakeGeometry : public WindowGeometry {
 public:
  gfx::Rect WindowRect(std::uint32_t window) const override {
    return window == kTabWindow ? gfx::Rect(10, 60, 800, 540) : gfx::Rect();
  }
  gfx::Rect RootWindowRect(std::uint32_t window) const override {
    return window == kTabWindow ? gfx::Rect(0, 0, 820, 620) : gfx::Rect();
  }
};

class BrowserModelTest : public ::testing::Test {
 protected:
  // The profile path is what GetProfilePath returns, and the 2 is what QueryEngine returns, as the
  // tests below check.
  BrowserModelTest() : model_(BrowserModel::Settings{base::FilePath(u"C:\\profile"), false, 2}) {}

  // The reply's values, read as M's reply; false for an error reply.
  template <class M>
  bool Ask(const IPC::Message& request, typename M::ReplyParam* values) {
    // Answer can return null (StateAnswer::kNever does), so the pointer is checked before anything
    // is read from it.
    const std::unique_ptr<IPC::Message> reply = model_.Answer(request, geometry_, kNow);
    EXPECT_NE(reply, nullptr);
    if (!reply) return false;
    EXPECT_TRUE(reply->is_reply());
    // The reply must keep the request's type and routing id and copy its sync message id, or the
    // sender could not pair it with its request.
    EXPECT_EQ(reply->type(), request.type());
    EXPECT_EQ(reply->routing_id(), request.routing_id());
    int request_id = 0;
    int reply_id = -1;
    EXPECT_TRUE(IPC::SyncMessage::ReadMessageId(request, &request_id));
    EXPECT_TRUE(IPC::SyncMessage::ReadMessageId(*reply, &reply_id));
    EXPECT_EQ(reply_id, request_id);
    // An error reply carries only the message id, so there are no values to read and the caller
    // gets false.
    if (reply->is_reply_error()) return false;
    EXPECT_TRUE(M::ReadReplyParam(*reply, values));
    return true;
  }

  BrowserModel model_;
  FakeGeometry geometry_;
  // Reply variables the requests are built with (never written: the model answers).
  base::FilePath path_;
  std::string text_;
  bool flag_ = false;
  bool flag2_ = false;
  std::int32_t int_ = 0;
  std::int64_t int64_ = 0;
  gfx::Rect rect_;
};

TEST_F(BrowserModelTest, AnswersTheProfilePath) {
  ViewHostMsg_GetProfilePath::ReplyParam values;
  ASSERT_TRUE(Ask<ViewHostMsg_GetProfilePath>(ViewHostMsg_GetProfilePath(path_), &values));
  EXPECT_EQ(std::get<0>(values).value(), u"C:\\profile");
}

// The true flag lets the first HttpOnly cookie be stored, while the same attribute with false is
// refused. GetCookies with true then sees both stored cookies, and with false it sees only
// theme=dark.
TEST_F(BrowserModelTest, CookiesFromTheJarWithHttpOnlyHiddenFromScript) {
  const GURL url("http://h.com/a");
  model_.Observe(ViewHostMsg_SetCookie(url, url, true, "sid=1; HttpOnly"), kNow);
  model_.Observe(ViewHostMsg_SetCookie(url, url, false, "theme=dark"), kNow);
  model_.Observe(ViewHostMsg_SetCookie(url, url, false, "evil=1; HttpOnly"), kNow);  // refused
  ViewHostMsg_GetCookies::ReplyParam values;
  ASSERT_TRUE(Ask<ViewHostMsg_GetCookies>(ViewHostMsg_GetCookies(url, url, true, text_), &values));
  EXPECT_EQ(std::get<0>(values), "sid=1; theme=dark");
  ASSERT_TRUE(Ask<ViewHostMsg_GetCookies>(ViewHostMsg_GetCookies(url, url, false, text_), &values));
  EXPECT_EQ(std::get<0>(values), "theme=dark");
}

// A committed navigation on tab 1 and a direct history entry both count as visited. The "#part"
// fragment is ignored when matching, and an unseen path on the same host is not visited.
TEST_F(BrowserModelTest, VisitedLinksFromCommittedPagesAndHistory) {
  model_.AddTab(1, kTabWindow, IPC::MSG_ROUTING_NONE);
  ViewHostMsg_FrameNavigate_Params params;
  params.page_id = 1;
  params.url = GURL("http://h.com/seen");
  model_.Observe(ViewHostMsg_FrameNavigate(1, params), kNow);
  model_.history().Add(GURL("http://old.com/"));
  struct Row {
    const char* url;
    bool visited;
  };
  const Row rows[] = {{"http://h.com/seen", true},
                      {"http://h.com/seen#part", true},
                      {"http://old.com/", true},
                      {"http://h.com/other", false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.url);
    ViewHostMsg_QueryVisitedLink::ReplyParam values;
    ASSERT_TRUE(Ask<ViewHostMsg_QueryVisitedLink>(
        ViewHostMsg_QueryVisitedLink(GURL(row.url), flag_), &values));
    EXPECT_EQ(std::get<0>(values), row.visited);
  }
}

// Each granted window gets the next routing id after kFirstOpenedRoutingId and a creation cookie
// that differs from the opener's and from the previous one. The opened tab records its opener and
// has window 0.
TEST_F(BrowserModelTest, NewWindowsGetRoutingIdsAndCookiesOrAreRefused) {
  const browser_sim::Tab& opener = model_.AddTab(1, kTabWindow, IPC::MSG_ROUTING_NONE);
  const std::int64_t opener_cookie = opener.creation_cookie;
  ViewHostMsg_CreateWindow_Params params;
  params.opener_id = 1;
  params.creation_cookie = opener_cookie;
  ViewHostMsg_CreateWindow::ReplyParam first;
  ASSERT_TRUE(
      Ask<ViewHostMsg_CreateWindow>(ViewHostMsg_CreateWindow(params, int_, int64_), &first));
  EXPECT_EQ(std::get<0>(first), BrowserModel::kFirstOpenedRoutingId);
  EXPECT_NE(std::get<1>(first), opener_cookie);
  ViewHostMsg_CreateWindow::ReplyParam second;
  ASSERT_TRUE(
      Ask<ViewHostMsg_CreateWindow>(ViewHostMsg_CreateWindow(params, int_, int64_), &second));
  EXPECT_EQ(std::get<0>(second), BrowserModel::kFirstOpenedRoutingId + 1);
  EXPECT_NE(std::get<1>(second), std::get<1>(first));
  const browser_sim::Tab* opened = model_.FindTab(std::get<0>(second));
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(opened->opener, 1);
  EXPECT_EQ(opened->window, 0u);

  struct Row {
    const char* name;
    bool refuse;
    std::int32_t opener;
  };
  // Both refusals come back as ordinary replies carrying MSG_ROUTING_NONE (Ask returns true), not
  // as error replies.
  const Row refusals[] = {{"refused by setting", true, 1}, {"unknown opener", false, 77}};
  for (const Row& row : refusals) {
    SCOPED_TRACE(row.name);
    model_.settings().refuse_new_windows = row.refuse;
    params.opener_id = row.opener;
    ViewHostMsg_CreateWindow::ReplyParam values;
    ASSERT_TRUE(
        Ask<ViewHostMsg_CreateWindow>(ViewHostMsg_CreateWindow(params, int_, int64_), &values));
    EXPECT_EQ(std::get<0>(values), IPC::MSG_ROUTING_NONE);
  }
}

TEST_F(BrowserModelTest, EngineWindowRectanglesAndBackForwardState) {
  model_.AddTab(1, kTabWindow, IPC::MSG_ROUTING_NONE);
  ViewHostMsg_QueryEngine::ReplyParam engine;
  ASSERT_TRUE(
      Ask<ViewHostMsg_QueryEngine>(ViewHostMsg_QueryEngine(GURL("http://h/"), int_), &engine));
  EXPECT_EQ(std::get<0>(engine), 2);

  ViewHostMsg_GetWindowRect::ReplyParam rect;
  ASSERT_TRUE(Ask<ViewHostMsg_GetWindowRect>(ViewHostMsg_GetWindowRect(1, 0, rect_), &rect));
  EXPECT_EQ(std::get<0>(rect), gfx::Rect(10, 60, 800, 540));
  ASSERT_TRUE(
      Ask<ViewHostMsg_GetRootWindowRect>(ViewHostMsg_GetRootWindowRect(1, 0, rect_), &rect));
  EXPECT_EQ(std::get<0>(rect), gfx::Rect(0, 0, 820, 620));

  ViewHostMsg_FrameNavigate_Params params;
  const auto commit = [&](std::int32_t page_id) {
    params.page_id = page_id;
    params.url = GURL("http://h/" + std::to_string(page_id));
    model_.Observe(ViewHostMsg_FrameNavigate(1, params), kNow);
  };
  const auto state = [&]() {
    ViewHostMsg_QueryState::ReplyParam values;
    EXPECT_TRUE(Ask<ViewHostMsg_QueryState>(ViewHostMsg_QueryState(1, flag_, flag2_), &values));
    return values;
  };
  // Before any commit, both flags are false. Pages 1, 2 and a repeated 2 leave history [1, 2] at
  // 2, so only back is possible. Committing the known page 1 moves back to it without adding an
  // entry, so only forward is possible. The new page 3 replaces forward entry 2, giving [1, 3] at
  // 3.
  EXPECT_EQ(state(), std::tuple(false, false));
  commit(1);
  commit(2);
  commit(2);  // the same page reported again
  EXPECT_EQ(state(), std::tuple(true, false));
  commit(1);  // back
  EXPECT_EQ(state(), std::tuple(false, true));
  commit(3);  // a new page drops the forward entry
  EXPECT_EQ(state(), std::tuple(true, false));
  EXPECT_EQ(model_.FindTab(1)->url, "http://h/3");

  // A browser told to misbehave: the reply-error flag, then no reply at all.
  model_.settings().state_answer = browser_sim::StateAnswer::kReplyError;
  // One query serves both misbehaving modes: kReplyError still returns a message with the error
  // flag, and kNever returns null.
  const ViewHostMsg_QueryState query(1, flag_, flag2_);
  const std::unique_ptr<IPC::Message> error = model_.Answer(query, geometry_, kNow);
  ASSERT_NE(error, nullptr);
  EXPECT_TRUE(error->is_reply_error());
  model_.settings().state_answer = browser_sim::StateAnswer::kNever;
  EXPECT_EQ(model_.Answer(query, geometry_, kNow), nullptr);
}

// Each request the model cannot serve still gets an error reply holding only its 4-byte message
// id. The cases are an unknown type, a GetCookies whose URL string stops after its length, a
// routing id with no tab, and QueryState on routing -1.
TEST_F(BrowserModelTest, RequestsItCannotServeGetAnErrorReply) {
  IPC::Message unknown_sync(1, 0x20999);
  unknown_sync.set_sync();
  unknown_sync.WriteInt(41);
  IPC::Message truncated(IPC::MSG_ROUTING_NONE, ViewHostMsg_GetCookies::ID);
  truncated.set_sync();
  truncated.WriteInt(42);
  truncated.WriteInt(5);  // a URL length with no text
  struct Row {
    const char* name;
    const IPC::Message* request;
  };
  const ViewHostMsg_GetWindowRect unknown_view(9, 0, rect_);
  const ViewHostMsg_QueryState no_context_menu(-1, flag_, flag2_);
  const Row rows[] = {{"unknown type", &unknown_sync},
                      {"unreadable request", &truncated},
                      {"unknown view", &unknown_view},
                      {"no view remembered", &no_context_menu}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::unique_ptr<IPC::Message> reply = model_.Answer(*row.request, geometry_, kNow);
    ASSERT_NE(reply, nullptr);
    EXPECT_TRUE(reply->is_reply());
    EXPECT_TRUE(reply->is_reply_error());
    EXPECT_EQ(reply->payload_size(), 4u);  // the message id only
  }
  // Without a payload there is no message id to copy, so Answer returns null rather than a reply
  // nothing could pair.
  IPC::Message no_id(1, 0x20999);
  no_id.set_sync();
  EXPECT_EQ(model_.Answer(no_id, geometry_, kNow), nullptr);
}

}  // namespace
