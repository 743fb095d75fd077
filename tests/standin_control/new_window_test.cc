// New windows: a link with target _blank, a script's window.open, Navigate2 with
// navOpenInNewWindow. The control asks with NewWindow3 (the decision, with the flags and the
// opening page) and then NewWindow2 (the new browser, in ppDisp), and navigates the browser the
// container returned.
#include <shobjidl.h>
#include <windows.h>

#include <gtest/gtest.h>

#include "channel/standin_channel.h"
#include "com_ptr.h"
#include "dom_helpers.h"
#include "test_container.h"
#include "test_util.h"

namespace standin::test {
namespace {

// The opener shows links.html; its on_event handler answers NewWindow2 with a second container, so
// each test can check the events on both sides.
class NewWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    opener_ = TestContainer::Create();
    ASSERT_TRUE(opener_);
    ASSERT_EQ(opener_->Navigate(ServerUrl(L"/standin/links.html")), S_OK);
    ASSERT_TRUE(opener_->WaitForDocument(ServerUrl(L"/standin/links.html")));
    opener_->events().Clear();
    // The container answers NewWindow2 with a new control of its own, as hosts do.
    opener_->events().on_event = [this](const RecordedEvent& e, DISPPARAMS& params) {
      // NewWindow3's arguments read back to front put Cancel at rgvarg[3]; with it set, no
      // NewWindow2 follows.
      if (e.id == 273 && cancel_in_new_window3_) SetCancel(params, 3);
      if (e.id == 251 && !cancel_in_new_window3_) {
        opened_ = TestContainer::Create(400, 300);
        if (!opened_) return;
        // NewWindow2 is (ppDisp, Cancel), so rgvarg[1] holds the out pointer; QueryInterface
        // stores the new browser there with a reference of its own for the control.
        IDispatch** out = V_DISPATCHREF(&params.rgvarg[1]);
        static_cast<void>(
            opened_->browser()->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(out)));
      }
    };
  }
  // The opened container goes first, then the opener that asked for it.
  void TearDown() override {
    if (opened_) opened_->Destroy();
    if (opener_) opener_->Destroy();
  }
  std::vector<std::string> OpenerEvents() {
    // The opener's top-level identity, with BeforeNavigate2 and NavigateComplete2 in the filter so
    // that any navigation of the opener itself would show in the list.
    const ComPtr<IUnknown> top = ComPtr<IWebBrowser2>(opener_->browser()).As<IUnknown>();
    return Described(opener_->events().events(), {250, 251, 252, 273}, top.Get());
  }

  ComPtr<TestContainer> opener_;
  ComPtr<TestContainer> opened_;
  bool cancel_in_new_window3_ = false;
};

TEST_F(NewWindowTest, LinkWithTargetBlankOpensInTheContainersBrowser) {
  PostClick(opener_->ServerWindow(), ElementCenter(opener_->Document().Get(), L"blank"));
  ASSERT_TRUE(opener_->WaitForEvent([](const RecordedEvent& e) { return e.id == 251; }));
  ASSERT_TRUE(opened_);
  ASSERT_TRUE(opened_->WaitForDocument(ServerUrl(L"/standin/target.html")));
  // The user clicked: NWMF_USERINITED | NWMF_FIRST; the opener itself navigates nowhere.
  const std::vector<std::string> expected = {"NewWindow3 /standin/target.html 0x6", "NewWindow2"};
  EXPECT_EQ(OpenerEvents(), expected);
  const auto& events = opener_->events().events();
  const auto three = std::find_if(events.begin(), events.end(),
                                  [](const RecordedEvent& e) { return e.id == 273; });
  ASSERT_NE(three, events.end());
  // NewWindow3's text is the URL of the page that opened the window.
  EXPECT_EQ(three->text, ServerUrl(L"/standin/links.html"));
  ASSERT_EQ(three->argument_count, 5u);
  // rgvarg[4] is ppDisp and rgvarg[3] Cancel, both by reference.
  EXPECT_EQ(three->types[4], VT_BYREF | VT_DISPATCH);
  EXPECT_EQ(three->types[3], VT_BYREF | VT_BOOL);
  const ComPtr<IUnknown> opened_top = ComPtr<IWebBrowser2>(opened_->browser()).As<IUnknown>();
  // The new browser loads the target as a top-level navigation of its own, ending in
  // DocumentComplete (DISPID 259).
  const std::vector<std::string> opened =
      Described(opened_->events().events(), {250, 252, 259}, opened_top.Get());
  const std::vector<std::string> expected_opened = {"BeforeNavigate2 top /standin/target.html",
                                                    "NavigateComplete2 top /standin/target.html",
                                                    "DocumentComplete top /standin/target.html"};
  EXPECT_EQ(opened, expected_opened);
}

TEST_F(NewWindowTest, CancelInNewWindow3OpensNothing) {
  cancel_in_new_window3_ = true;
  PostClick(opener_->ServerWindow(), ElementCenter(opener_->Document().Get(), L"blank"));
  ASSERT_TRUE(opener_->WaitForEvent([](const RecordedEvent& e) { return e.id == 273; }));
  // No event marks that nothing opened, so the test pumps for a while before checking that opened_
  // stayed empty.
  PumpFor(300);
  EXPECT_EQ(OpenerEvents(), std::vector<std::string>{"NewWindow3 /standin/target.html 0x6"});
  EXPECT_FALSE(opened_);
}

TEST_F(NewWindowTest, ScriptedOpenings) {
  struct Case {
    const char* name;
    std::vector<std::string> request;  // a test-channel request, or empty for a click
    const wchar_t* click;              // element to click
    const char* new_window3;
  };
  // A click handler's window.open reports 0x6 like a link; an open asked through the channel has
  // no user action and reports 0x4; the fourth request field carries flags, and NewWindow3 is
  // expected to report 0x24.
  const Case cases[] = {
      {"window.open from a click handler", {}, L"script", "NewWindow3 /standin/target.html 0x6"},
      {"window.open without a user action",
       {"open", "", "target.html"},
       nullptr,
       "NewWindow3 /standin/target.html 0x4"},
      {"window.open with the flags given",
       {"open", "", "target.html", "24"},
       nullptr,
       "NewWindow3 /standin/target.html 0x24"},
  };
  auto channel = StandinChannel::Connect(::GetCurrentProcessId(), 5000);
  ASSERT_TRUE(channel);
  const std::string id = std::to_string(ChannelControlId(*channel, opener_->EmbeddingWindow()));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    opener_->events().Clear();
    // Dropping the previous case's window makes ASSERT_TRUE(opened_) below prove this case opened
    // a new one.
    if (opened_) {
      opened_->Destroy();
      opened_.Reset();
    }
    if (c.click) {
      PostClick(opener_->ServerWindow(), ElementCenter(opener_->Document().Get(), c.click));
    } else {
      std::vector<std::string> request = c.request;
      // The empty placeholder in the case is filled with the control's id.
      request[1] = id;
      const std::optional<ChannelReply> reply = channel->Call(request);
      ASSERT_TRUE(reply && reply->ok) << (reply ? reply->payload : "no reply");
    }
    ASSERT_TRUE(opener_->WaitForEvent([](const RecordedEvent& e) { return e.id == 251; }));
    ASSERT_TRUE(opened_);
    ASSERT_TRUE(opened_->WaitForDocument(ServerUrl(L"/standin/target.html")));
    const std::vector<std::string> expected = {c.new_window3, "NewWindow2"};
    EXPECT_EQ(OpenerEvents(), expected);
  }
}

TEST_F(NewWindowTest, TheOrderOfTheEventsCanBeChanged) {
  auto channel = StandinChannel::Connect(::GetCurrentProcessId(), 5000);
  ASSERT_TRUE(channel);
  const std::string id = std::to_string(ChannelControlId(*channel, opener_->EmbeddingWindow()));
  // Asks the control to fire NewWindow2 before NewWindow3; the test then waits for NewWindow3, now
  // the later of the two.
  ASSERT_TRUE(channel->Call({"newwindowevents", id, "2,3"})->ok);
  PostClick(opener_->ServerWindow(), ElementCenter(opener_->Document().Get(), L"blank"));
  ASSERT_TRUE(opener_->WaitForEvent([](const RecordedEvent& e) { return e.id == 273; }));
  ASSERT_TRUE(opened_);
  ASSERT_TRUE(opened_->WaitForDocument(ServerUrl(L"/standin/target.html")));
  const std::vector<std::string> expected = {"NewWindow2", "NewWindow3 /standin/target.html 0x6"};
  EXPECT_EQ(OpenerEvents(), expected);
  // An order naming only "1" is refused.
  EXPECT_FALSE(channel->Call({"newwindowevents", id, "1"})->ok);
}

TEST_F(NewWindowTest, NavigateInANewWindow) {
  // navOpenInNewWindow with no user action behind it: NewWindow3 reports 0x4.
  ASSERT_EQ(opener_->Navigate(ServerUrl(L"/standin/target.html"), navOpenInNewWindow), S_OK);
  ASSERT_TRUE(opener_->WaitForEvent([](const RecordedEvent& e) { return e.id == 251; }));
  ASSERT_TRUE(opened_);
  ASSERT_TRUE(opened_->WaitForDocument(ServerUrl(L"/standin/target.html")));
  const std::vector<std::string> expected = {"NewWindow3 /standin/target.html 0x4", "NewWindow2"};
  EXPECT_EQ(OpenerEvents(), expected);
}

}  // namespace
}  // namespace standin::test
