// The test channel: from this process and from another one of the prefix.
#include <windows.h>

#include <gtest/gtest.h>

#include "base/win/com_ptr.h"
#include "base/win/launch_process.h"
#include "base/win/text_conversion.h"
#include "channel/standin_channel.h"
#include "guids.h"
#include "test_container.h"
#include "test_util.h"
#include "text.h"

namespace standin::test {

using base::win::ComPtr;
using base::win::ToUtf8Lossy;
namespace {

// The parent test writes its process id here before launching the child; the child test runs only
// when the variable is set, and the parent clears it right after launch so its later children and
// tests never see it.
constexpr wchar_t kParentVariable[] = L"STANDIN_CHANNEL_PARENT";

// Each test gets a fresh container showing the index page, a channel connected to this same
// process, and the channel's id for the control embedded in that container.
class ChannelTest : public testing::Test {
 protected:
  void SetUp() override {
    container_ = TestContainer::Create();
    ASSERT_TRUE(container_);
    ASSERT_EQ(container_->Navigate(ServerUrl(L"/standin/index.html")), S_OK);
    ASSERT_TRUE(container_->WaitForDocument(ServerUrl(L"/standin/index.html")));
    channel_ = StandinChannel::Connect(::GetCurrentProcessId(), 5000);
    ASSERT_TRUE(channel_);
    // Zero means the channel found no control for the embedding window, which would make every
    // request below meaningless.
    id_ = ChannelControlId(*channel_, container_->EmbeddingWindow());
    ASSERT_NE(id_, 0);
  }
  void TearDown() override {
    // TearDown runs even when an assertion in SetUp stopped early, so the container may still be
    // empty here.
    if (container_) container_->Destroy();
  }

  ComPtr<TestContainer> container_;
  std::optional<StandinChannel> channel_;
  int id_ = 0;
};

TEST_F(ChannelTest, AnswersAndRefuses) {
  // Requests are lists of strings, so the numeric control id travels as decimal text.
  const std::string id = std::to_string(id_);
  const std::optional<ChannelReply> state = channel_->Call({"state", id});
  ASSERT_TRUE(state && state->ok);
  // The state payload is text with key=value fields; the test only looks for substrings rather
  // than parsing it.
  EXPECT_NE(state->payload.find("url=" + ToUtf8Lossy(ServerUrl(L"/standin/index.html"))),
            std::string::npos);
  EXPECT_NE(state->payload.find("frames=1"), std::string::npos);
  const std::optional<ChannelReply> text = channel_->Call({"text", id, "0"});
  ASSERT_TRUE(text && text->ok);
  EXPECT_EQ(text->payload, "Inside the frame there is alpha text.\r\nframe link");

  struct Case {
    std::vector<std::string> request;
    const char* error;
  };
  // A malformed request still gets a reply, with ok false and the error text as payload; the
  // oversized request is 2 * 1024 * 1024 = 2,097,152 bytes of one argument.
  const Case cases[] = {
      {{"frobnicate", id}, "unknown command"},
      {{"state", "9999"}, "no such control"},
      {{"state", "x1"}, "bad control id"},
      {{"log", "abc"}, "bad sequence number"},
      {{"click", id, "1"}, "click <id> <x> <y> [left|middle|right]"},
      {{"text", id, "7"}, "no document"},
      {{std::string(2 * 1024 * 1024, 'x')}, "request too large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    const std::optional<ChannelReply> reply = channel_->Call(c.request);
    ASSERT_TRUE(reply);
    EXPECT_FALSE(reply->ok);
    EXPECT_EQ(reply->payload, c.error);
  }
}

TEST_F(ChannelTest, FiresEventsOnDemand) {
  const std::string id = std::to_string(id_);
  // Cleared so that the list holds only the events caused by the two fire requests.
  container_->events().Clear();
  ASSERT_TRUE(channel_->Call({"fire", id, "statustext", "hello\tthere"})->ok);
  ASSERT_TRUE(channel_->Call({"fire", id, "securelock", "6"})->ok);
  // Waiting for an event with this id before reading lets the size check expect exactly the two
  // fired events, in request order.
  ASSERT_TRUE(container_->WaitForEvent([](const RecordedEvent& e) { return e.id == 269; }));
  const auto& events = container_->events().events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].text, L"hello\tthere");
  EXPECT_EQ(events[1].number, 6);
  // An event name the control does not know gives ok false.
  EXPECT_FALSE(channel_->Call({"fire", id, "nothing"})->ok);
}

// Runs in a second process (started by the test below): connects to the first process's
// controls, reads their log and fires an event there.
TEST(ChannelChildTest, DrivesTheParentsControl) {
  wchar_t parent[32];
  // The call returns zero when the variable is unset, so in an ordinary run this test is skipped.
  if (::GetEnvironmentVariableW(kParentVariable, parent, 32) == 0) {
    GTEST_SKIP() << "runs only as the child of ChannelTest.WorksFromAnotherProcess";
  }
  // The parent's process id is parsed as base-10 text; the timeout is longer than the fixture's
  // 5000.
  auto channel = StandinChannel::Connect(std::wcstoul(parent, nullptr, 10), 10000);
  ASSERT_TRUE(channel);
  const std::optional<ChannelReply> list = channel->Call({"list"});
  ASSERT_TRUE(list && list->ok);
  // stoi takes the first number at the start of the list payload as the control id.
  const int id = std::stoi(list->payload);
  const std::vector<LogEntry> log = channel->ReadLog(1);
  // The parent's SetUp navigation must have been logged; value_or makes an entry without a url
  // field count as no match.
  const bool navigated = std::any_of(log.begin(), log.end(), [](const LogEntry& e) {
    return e.Title() == "event DocumentComplete" &&
           e.Field("url").value_or("").ends_with("/index.html");
  });
  EXPECT_TRUE(navigated);
  ASSERT_TRUE(channel->Call({"fire", std::to_string(id), "title", "from the child"})->ok);
}

TEST_F(ChannelTest, WorksFromAnotherProcess) {
  wchar_t self[MAX_PATH];
  // The child is this same test binary, so it needs the current executable's path.
  ASSERT_GT(::GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
  ASSERT_TRUE(
      ::SetEnvironmentVariableW(kParentVariable, std::to_wstring(::GetCurrentProcessId()).c_str()));
  base::win::LaunchedProcess process;
  const HRESULT started = base::win::LaunchProcess(self, L"--gtest_filter=ChannelChildTest.*",
                                                   base::win::LaunchOptions(), process);
  ::SetEnvironmentVariableW(kParentVariable, nullptr);
  ASSERT_EQ(started, S_OK);
  // The child's requests are answered on this thread: keep dispatching while it runs.
  container_->events().Clear();
  // A child that skipped, because it missed the variable, still exits with 0; the event check
  // below is what catches that case.
  EXPECT_TRUE(WaitPumping(process.process(), 60000));
  EXPECT_EQ(process.ExitCode(), 0u);
  EXPECT_TRUE(container_->WaitForEvent(
      [](const RecordedEvent& e) { return e.id == 113 && e.text == L"from the child"; }, 5000));
}

TEST(WineControlTest, ForwardsToWinesControlOnRequest) {
  struct Case {
    const wchar_t* variable;
    bool stand_in;
  };
  const Case cases[] = {{nullptr, true}, {L"wine", false}, {L"WINE", false}, {L"other", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.variable ? ToUtf8Lossy(c.variable) : "unset");
    ::SetEnvironmentVariableW(L"TESSEL_WEBBROWSER", c.variable);
    ComPtr<IUnknown> control;
    ASSERT_EQ(::CoCreateInstance(kClsidWebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                 control.PutVoid()),
              S_OK);
    EXPECT_TRUE(control.As<IWebBrowser2>());
    ComPtr<IUnknown> marker;
    EXPECT_EQ(SUCCEEDED(control->QueryInterface(kIidStandinControl, marker.PutVoid())), c.stand_in);
  }
  ::SetEnvironmentVariableW(L"TESSEL_WEBBROWSER", nullptr);
}

}  // namespace
}  // namespace standin::test
