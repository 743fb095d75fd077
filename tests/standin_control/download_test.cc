// Downloads: a response with Content-Disposition: attachment ends the navigation with
// FileDownload and a hand-over to the container's download manager (QueryService, then
// Download with a URL moniker and a bind context carrying the control's own callback); the page
// shown stays.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "bstr.h"
#include "channel/standin_channel.h"
#include "com_ptr.h"
#include "test_container.h"
#include "test_util.h"

namespace standin::test {
namespace {

// Fixture for the download tests. SetUp shows page2, then clears the events and the journal, so
// each test sees only what its own download causes. Location lets a test check that page2 is still
// shown afterwards.
class DownloadTest : public testing::Test {
 protected:
  void SetUp() override {
    container_ = TestContainer::Create();
    ASSERT_TRUE(container_);
    ASSERT_EQ(container_->Navigate(ServerUrl(L"/standin/page2.html")), S_OK);
    ASSERT_TRUE(container_->WaitForDocument(ServerUrl(L"/standin/page2.html")));
    container_->events().Clear();
    container_->journal().clear();
  }
  void TearDown() override {
    if (container_) container_->Destroy();
  }
  std::vector<std::string> Events() {
    const ComPtr<IUnknown> top = ComPtr<IWebBrowser2>(container_->browser()).As<IUnknown>();
    // Described turns the recorded events into the short strings compared below, using
    // kNavigationEvents and the top-level browser's IUnknown.
    return Described(container_->events().events(), kNavigationEvents, top.Get());
  }
  bool WaitForDownloadComplete() {
    // DISPID 104 is DownloadComplete, as EventName maps it.
    return container_->WaitForEvent([](const RecordedEvent& e) { return e.id == 104; });
  }
  std::wstring Location() {
    Bstr url;
    // The HRESULT is ignored; a failed call yields an empty string.
    container_->browser()->get_LocationURL(url.Put());
    return std::wstring(url.View());
  }

  ComPtr<TestContainer> container_;
};

TEST_F(DownloadTest, AttachmentGoesToTheDownloadManager) {
  const std::wstring url = ServerUrl(L"/attachment/report.txt");
  ASSERT_EQ(container_->Navigate(url), S_OK);
  ASSERT_TRUE(WaitForDownloadComplete());
  // The exact sequence contains no NavigateComplete2 or DocumentComplete, since the download does
  // not replace the shown page.
  const std::vector<std::string> expected = {"BeforeNavigate2 top /attachment/report.txt",
                                             "DownloadBegin", "FileDownload", "DownloadComplete"};
  EXPECT_EQ(Events(), expected);
  ASSERT_EQ(container_->downloads().calls().size(), 1u);
  const DownloadCall& call = container_->downloads().calls()[0];
  EXPECT_EQ(call.url, url);
  EXPECT_EQ(call.verb_argument, static_cast<DWORD>(BINDVERB_GET));
  EXPECT_EQ(call.bind_info_verb, static_cast<DWORD>(BINDVERB_GET));
  EXPECT_TRUE(call.had_bind_context);
  EXPECT_TRUE(call.control_callback_found);
  // The service was asked for between FileDownload and the end of the download.
  const auto& journal = container_->journal();
  // Gives the index of the first journal line that starts with the prefix, or the journal's size
  // if there is none. A missing line therefore sorts last, and the EXPECT_LTs below fail.
  const auto at = [&](const std::string& line) {
    return std::find_if(journal.begin(), journal.end(),
                        [&](const std::string& l) { return l.starts_with(line); }) -
           journal.begin();
  };
  EXPECT_LT(at("event FileDownload"), at("site QueryService IDownloadManager"));
  EXPECT_LT(at("site QueryService IDownloadManager"), at("site Download"));
  EXPECT_LT(at("site Download"), at("event DownloadComplete"));
  EXPECT_EQ(Location(), ServerUrl(L"/standin/page2.html"));
}

TEST_F(DownloadTest, PostedFormDownloadHasThePostVerb) {
  const std::string body = "name=value";
  ASSERT_EQ(container_->Navigate(ServerUrl(L"/attachment/form"), 0, &body,
                                 L"Content-Type: application/x-www-form-urlencoded\r\n"),
            S_OK);
  ASSERT_TRUE(WaitForDownloadComplete());
  ASSERT_EQ(container_->downloads().calls().size(), 1u);
  const DownloadCall& call = container_->downloads().calls()[0];
  EXPECT_EQ(call.verb_argument, static_cast<DWORD>(BINDVERB_POST));
  EXPECT_EQ(call.bind_info_verb, static_cast<DWORD>(BINDVERB_POST));
  // post_size must equal the 10 bytes of "name=value".
  EXPECT_EQ(call.post_size, body.size());
  // The body and the headers given to Navigate2 reached the server.
  const std::vector<std::string> lines = ServerRequestLines();
  // Finds the server's log line for the POST to /attachment/form, then checks its content type and
  // encoded body.
  const auto posted = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
    return line.find("\"POST\"") != std::string::npos &&
           line.find("/attachment/form") != std::string::npos;
  });
  ASSERT_NE(posted, lines.end());
  EXPECT_NE(posted->find("application/x-www-form-urlencoded"), std::string::npos);
  EXPECT_NE(posted->find("bmFtZT12YWx1ZQ=="), std::string::npos);  // "name=value"
}

TEST_F(DownloadTest, WhoTakesTheDownload) {
  // Each case sets whether the test cancels FileDownload and what the container's download manager
  // returns. It also gives the note the control must log and how many Download calls the container
  // should then see.
  struct Case {
    const char* name;
    bool cancel_file_download;
    HRESULT manager_result;
    const char* note;  // the control's own decision in its log
    size_t download_calls;
  };
  const Case cases[] = {
      {"the container's manager takes it", false, S_OK, "DownloadHandedOff", 1},
      {"the container refuses: the control's own dialog", false, E_NOTIMPL, "OwnDownloadDialog", 1},
      {"FileDownload cancelled: nobody", true, S_OK, "FileDownloadCancelled", 0},
  };
  auto channel = StandinChannel::Connect(::GetCurrentProcessId(), 5000);
  ASSERT_TRUE(channel);
  const int id = ChannelControlId(*channel, container_->EmbeddingWindow());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t before = container_->downloads().calls().size();
    // Starting just past the channel's last sequence number, WaitFor considers only log entries
    // from this case.
    const uint64_t from = channel->LastSeq() + 1;
    // This sets what the container's download manager returns to the control.
    container_->downloads().result = c.manager_result;
    // DISPID 270 is FileDownload. Because DISPPARAMS lists arguments in reverse order, its last
    // parameter, Cancel, is at index 0.
    container_->events().on_event = [&c](const RecordedEvent& e, DISPPARAMS& params) {
      if (e.id == 270 && c.cancel_file_download) SetCancel(params, 0);
    };
    container_->events().Clear();
    // Through the test channel: a download on demand.
    const std::optional<ChannelReply> reply =
        channel->Call({"download", std::to_string(id), "http://127.0.0.1:1/never-fetched.bin"});
    ASSERT_TRUE(reply && reply->ok);
    EXPECT_TRUE(channel->WaitFor(
        from, [&](const LogEntry& e) { return e.control == id && e.name == c.note; }, 5000));
    // The refusing manager still counts one call because it was asked and returned E_NOTIMPL. A
    // cancelled FileDownload leads to no call at all.
    EXPECT_EQ(container_->downloads().calls().size() - before, c.download_calls);
  }
}

}  // namespace
}  // namespace standin::test
