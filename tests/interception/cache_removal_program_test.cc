// tessel_iehost.exe started the way the browser starts it to clear the engine's cache, against the
// real WinINet cache of the test prefix.
#include <gtest/gtest.h>
#include <windows.h>
#include <wininet.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "base/win/scoped_handle.h"
#include "tests/interception/test_cache.h"
#include "tests/support/browser_peer.h"
#include "tests/support/scoped_temp_dir.h"
#include "tests/support/test_program.h"

namespace {

using test_support::TestProgram;

// Upper bound for WaitForExit in milliseconds: the program gets sixty seconds to finish its
// removal and exit.
constexpr DWORD kExitTimeoutMs = 60000;
constexpr std::int64_t kBegin = 1700000000;  // 2023-11-14 22:13:20 UTC
// Microseconds per second. Access times here are in microseconds, while the program's switches
// take whole seconds.
constexpr std::int64_t kMicros = 1000000;
constexpr wchar_t kPagePrefix[] = L"http://removal-program.invalid/";
// These get the COOKIE_CACHE_ENTRY and URLHISTORY_CACHE_ENTRY types. Both cases expect them kept
// even though they were accessed now, so they check that the program spares those types.
constexpr wchar_t kCookieUrl[] = L"Cookie:tester@removal-program.invalid/";
constexpr wchar_t kHistoryUrl[] = L"Visited: tester@http://removal-program.invalid/";
// The pipe the engine-host mode would open when no channel is given.
constexpr DWORD kPendingDelete = 0x00400000;  // WinINet's mark on an entry deleted while in use
// What the program logs for the entry this test holds twice: one lock released, still in use.
constexpr char kStillInUse[] = "cache entry still in use after unlocking: error 32";
constexpr wchar_t kPipeWithoutChannel[] = L"\\\\.\\pipe\\tessel.";

// A server end of the pipe with a connect outstanding: it tells afterwards whether anyone came.
class PipeWatch {
 public:
  // The event is manual-reset and starts unsignalled; it becomes signalled only when the
  // overlapped connect completes, which is what connected() samples. event_ is declared before
  // pipe_, so it is created first and is ready for overlapped_.
  PipeWatch()
      : event_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)),
        pipe_(::CreateNamedPipeW(kPipeWithoutChannel, PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED,
                                 PIPE_TYPE_BYTE, 1, 4096, 4096, 0, nullptr)) {
    overlapped_.hEvent = event_.Get();
    // On an overlapped handle a connect with no client yet fails with ERROR_IO_PENDING. If pipe_
    // is not valid or the call ends any other way, pending_ stays false, and the test stops at
    // listening().
    if (pipe_ && !::ConnectNamedPipe(pipe_.Get(), &overlapped_)) {
      pending_ = ::GetLastError() == ERROR_IO_PENDING;
    }
  }
  PipeWatch(const PipeWatch&) = delete;
  PipeWatch& operator=(const PipeWatch&) = delete;
  // Cancels the outstanding connect and waits for it to finish, so the kernel is done with
  // overlapped_ and the event before they are destroyed. This is skipped when no connect was left
  // pending.
  ~PipeWatch() {
    if (pending_) {
      ::CancelIoEx(pipe_.Get(), &overlapped_);
      DWORD ignored = 0;
      ::GetOverlappedResult(pipe_.Get(), &overlapped_, &ignored, TRUE);
    }
  }
  [[nodiscard]] bool listening() const { return pending_; }
  // A zero timeout only samples the event: a return of WAIT_OBJECT_0 (0) means a client completed
  // the connect at some point since construction.
  [[nodiscard]] bool connected() const { return ::WaitForSingleObject(event_.Get(), 0) == 0; }

 private:
  base::win::ScopedHandle event_;
  base::win::ScopedFileHandle pipe_;
  OVERLAPPED overlapped_{};
  bool pending_ = false;
};

// One cache entry the test seeds. It holds the URL and WinINet entry type, the last access in the
// microseconds produced by test_cache::MicrosFromUnixSeconds and NowMicros, and how many times the
// test locks the entry.
struct ProgramEntry {
  const char* label;
  std::wstring url;
  DWORD type;
  std::int64_t access;
  int locks;
};

struct ProgramCase {
  const char* name;
  std::wstring switches;             // after --type=removecacheie --profilepath=...
  std::vector<const char*> removed;  // labels of the entries that go
  std::vector<std::string> log;      // records of debug.log, message text only
};

// Drops everything up to and including the first "] ", so "[prefix] text" gives "text". A record
// without "] " is returned whole.
std::string MessageOf(const std::string& record) {
  const std::size_t end = record.find("] ");
  return end == std::string::npos ? record : record.substr(end + 2);
}

// Splits on '\n' and skips empty lines, so "a\n\nb\n" yields only the messages of "a" and "b".
std::vector<std::string> LogMessages(const std::string& log) {
  std::vector<std::string> messages;
  std::size_t start = 0;
  while (start < log.size()) {
    std::size_t end = log.find('\n', start);
    if (end == std::string::npos) end = log.size();
    if (end > start) messages.push_back(MessageOf(log.substr(start, end - start)));
    start = end + 1;
  }
  return messages;
}

bool Contains(const std::vector<const char*>& labels, const char* label) {
  for (const char* l : labels) {
    if (std::string(l) == label) return true;
  }
  return false;
}

TEST(CacheRemovalProgramTest, TheBrowsersCommandLineRemovesFromTheEnginesCacheAndExitsZero) {
  const std::int64_t t = test_cache::MicrosFromUnixSeconds(kBegin);
  const std::int64_t now = test_cache::NowMicros();
  const std::vector<ProgramEntry> entries = {
      {"accessed before", std::wstring(kPagePrefix) + L"before", NORMAL_CACHE_ENTRY, t - kMicros,
       0},
      {"accessed at", std::wstring(kPagePrefix) + L"at", NORMAL_CACHE_ENTRY, t, 0},
      {"accessed after", std::wstring(kPagePrefix) + L"after", NORMAL_CACHE_ENTRY, now, 0},
      {"access time zero", std::wstring(kPagePrefix) + L"zero", NORMAL_CACHE_ENTRY, 0, 0},
      {"cookie after", kCookieUrl, COOKIE_CACHE_ENTRY, now, 0},
      {"history after", kHistoryUrl, URLHISTORY_CACHE_ENTRY, now, 0},
      {"locked once, after", std::wstring(kPagePrefix) + L"locked", NORMAL_CACHE_ENTRY, now, 1},
      {"locked twice, after", std::wstring(kPagePrefix) + L"locked-twice", NORMAL_CACHE_ENTRY, now,
       2},
  };
  // now counts microseconds since 1601, like the access times. Dividing by kMicros and subtracting
  // the 11644473600 seconds between 1601 and 1970 gives the present in Unix seconds, the unit
  // --endtime takes.
  const std::wstring end_time = std::to_wstring(now / kMicros - 11644473600);
  // In the first case only entries accessed strictly after 1700000000 go; "accessed at" equals the
  // begin time and stays. Without --begintime the page entries with a nonzero access time go,
  // while "access time zero", the cookie and the history entry stay. Both cases expect the
  // twice-locked entry to be logged as kStillInUse.
  const ProgramCase cases[] = {
      {"begin time 1700000000",
       L"--begintime=1700000000 --endtime=" + end_time,
       {"accessed after", "locked once, after"},
       {kStillInUse}},
      {"no begintime switch",
       L"--endtime=" + end_time,
       {"accessed before", "accessed at", "accessed after", "locked once, after"},
       {kStillInUse}},
  };
  const test_support::ScopedTempDir profile;
  ASSERT_FALSE(profile.path().empty());
  for (const ProgramCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Clearing before seeding removes whatever an earlier case or an interrupted run left behind,
    // so the before walk holds only this case's entries under these prefixes.
    for (const wchar_t* prefix : {kPagePrefix, kCookieUrl, kHistoryUrl}) {
      test_cache::DeleteEntriesWithPrefix(prefix);
    }
    for (const ProgramEntry& entry : entries) {
      ASSERT_TRUE(test_cache::AddEntry(entry.url, entry.type, entry.access));
      // The lock stamps the access time with the present.
      for (int i = 0; i < entry.locks; ++i) {
        ASSERT_TRUE(test_cache::Lock(entry.url));
      }
    }
    const std::vector<test_cache::ListedEntry> before = test_cache::ListEntries();

    // Created before the program starts, so if the removal mode opened the pipe, its connect would
    // complete and connected() would report it.
    const PipeWatch pipe;
    ASSERT_TRUE(pipe.listening());
    const std::wstring arguments =
        L"--type=removecacheie --profilepath=\"" + profile.path() + L"\" " + c.switches;
    auto program = TestProgram::Start(test_support::BrowserPeer::HostProgramPath(), arguments);
    ASSERT_NE(program, nullptr);
    // Zero is the exit code expected from a completed removal run.
    EXPECT_EQ(program->WaitForExit(kExitTimeoutMs), 0u);
    EXPECT_FALSE(pipe.connected()) << "the removal mode opened the pipe";
    const std::vector<std::string> log = LogMessages(program->ReadDebugLog());
    EXPECT_EQ(log, c.log);

    const std::vector<test_cache::ListedEntry> after = test_cache::ListEntries();
    std::printf("\ntessel_iehost.exe --type=removecacheie --profilepath=%ls %ls\n",
                profile.path().c_str(), c.switches.c_str());
    std::printf("  %-22s %-8s %-20s %s\n", "entry", "before", "after", "expected");
    for (const ProgramEntry& entry : entries) {
      // Looks the entry up by URL in a walk. The pending-delete bit in its type tells an entry
      // deleted while still locked from one that is simply present.
      auto state = [&entry](const std::vector<test_cache::ListedEntry>& walk) -> const char* {
        for (const test_cache::ListedEntry& listed : walk) {
          if (listed.url != entry.url) continue;
          return (listed.type & kPendingDelete) != 0 ? "marked for deletion" : "present";
        }
        return "absent";
      };
      // Only an entry locked more than once is expected to survive, marked for deletion; an entry
      // locked once is expected gone, like an unlocked one.
      const bool in_use = entry.locks > 1;
      const bool expect_removed = Contains(c.removed, entry.label);
      const char* expected = in_use ? "marked for deletion" : expect_removed ? "absent" : "present";
      std::printf("  %-22s %-8s %-20s %s\n", entry.label, state(before), state(after),
                  in_use           ? "in use: goes at release"
                  : expect_removed ? "removed"
                                   : "kept");
      SCOPED_TRACE(entry.label);
      EXPECT_STREQ(state(before), "present");
      EXPECT_STREQ(state(after), expected);
      if (in_use) {
        // The test's remaining lock: its release lets the entry go.
        test_cache::Unlock(entry.url);
        // Once the last lock is released, the marked entry is expected to be missing from a fresh
        // walk.
        EXPECT_STREQ(state(test_cache::ListEntries()), "absent");
      }
    }
    // Which cache: Wine's WinINet took its folders while it was loaded, with the program, before
    // any of the program's code could redirect them; the profile's folder stays untouched.
    const DWORD profile_cache = ::GetFileAttributesW(profile.Child(L"CacheIE").c_str());
    for (const test_cache::ListedEntry& listed : before) {
      // The first entry's local file path, cut before "\Content.IE5", shows which cache folder
      // held the entries. If that text is not found, substr keeps the whole path.
      if (listed.url == entries.front().url) {
        std::printf("  cache the program removed from: %ls\n",
                    listed.local_file.substr(0, listed.local_file.find(L"\\Content.IE5")).c_str());
      }
    }
    for (const std::string& message : log) std::printf("  debug.log: %s\n", message.c_str());
    std::printf("  %ls\\CacheIE: %s\n", profile.path().c_str(),
                profile_cache == INVALID_FILE_ATTRIBUTES ? "not created" : "exists");
    std::fflush(stdout);
  }
  // Final cleanup, so the seeded entries do not stay in the real cache after the test.
  for (const wchar_t* prefix : {kPagePrefix, kCookieUrl, kHistoryUrl}) {
    test_cache::DeleteEntriesWithPrefix(prefix);
  }
}

}  // namespace
