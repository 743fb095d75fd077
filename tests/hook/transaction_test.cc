// The interception engine on hand-assembled functions, run on the platform it is built for:
// Linux x86-64 natively, Linux i386 under qemu, Windows x86-64 under Wine.
#include "hook/transaction.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include "hook/posix/posix_platform.h"
#endif

#include "tests/hook/code_page.h"
#include "tests/hook/forwarding_platform.h"

namespace hook {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::Append;
using testing::CodePage;
using testing::Concat;
using testing::ForwardingPlatform;

constexpr bool kX64 = kNativeCpuMode == CpuMode::kX64;

void* CurrentThreadHandle() {
#if defined(_WIN32)
  return ::GetCurrentThread();
#else
  return PosixPlatform::CurrentThread();
#endif
}

using IntFunction = int (*)();

// The replacement of every test here: counts, then calls the unpatched function through the
// trampoline that the attach left in g_real.
void* g_real = nullptr;
int g_replacement_calls = 0;
int CountingReplacement() {
  ++g_replacement_calls;
  return reinterpret_cast<IntFunction>(g_real)();
}
void* const kReplacement = reinterpret_cast<void*>(&CountingReplacement);

[[nodiscard]] int Call(std::uintptr_t function) {
  return reinterpret_cast<IntFunction>(function)();
}

[[nodiscard]] Bytes Snapshot(std::uintptr_t address, std::size_t size) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(address);
  return Bytes(bytes, bytes + size);
}

// int f() { ++*counter; return 42; } with rbx/ebx saved around it.
Bytes CountingBody(std::uint32_t* counter) {
  Bytes code = {0x53};  // push rbx
  if (kX64) {
    code.insert(code.end(), {0x48, 0xbb});  // mov rbx, imm64
    Append(code, reinterpret_cast<std::uint64_t>(counter));
  } else {
    code.push_back(0xbb);  // mov ebx, imm32
    Append(code, static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(counter)));
  }
  return Concat({code,
                 {0xf0, 0xff, 0x03,              // lock inc dword [rbx]
                  0xb8, 0x2a, 0x00, 0x00, 0x00,  // mov eax, 42
                  0x5b, 0xc3}});                 // pop rbx; ret
}

// rel32 from the end of an instruction at `at` of `length` bytes to `target`.
std::int32_t Rel32(std::uintptr_t at, std::size_t length, std::uintptr_t target) {
  return static_cast<std::int32_t>(static_cast<std::int64_t>(target) -
                                   static_cast<std::int64_t>(at + length));
}

// A function to intercept: its bytes, built once the page knows where things are.
struct FunctionCase {
  const char* name;
  bool x64_only;
  bool x86_only;
  // Places the function (and whatever it needs) on the page; returns the address to attach.
  std::function<std::uintptr_t(CodePage&)> place;
  int result;
};

std::uint32_t g_body_count = 0;

const FunctionCase kFunctionCases[] = {
    {"push and mov imm", false, false,
     [](CodePage& page) { return page.Place(CountingBody(&g_body_count)); }, 42},
    {"je rel8 inside the moved bytes", false, false,
     [](CodePage& page) {
       // xor eax, eax; je +5; mov eax, 99; add eax, 7; ret
       return page.Place({0x31, 0xc0, 0x74, 0x05, 0xb8, 0x63, 0, 0, 0, 0x83, 0xc0, 0x07, 0xc3});
     },
     7},
    {"memory operand (RIP-relative on x64, absolute on x86)", false, false,
     [](CodePage& page) {
       const std::uintptr_t value = reinterpret_cast<std::uintptr_t>(page.PlaceData(1234));
       Bytes code;
       if (kX64) {
         const std::uintptr_t at = page.Place(Bytes(8, 0x90));  // reserve the place
         code = {0x8b, 0x05};                                   // mov eax, [rip + disp32]
         Append(code, Rel32(at, 6, value));
         code.push_back(0xc3);
         std::memcpy(reinterpret_cast<void*>(at), code.data(), code.size());
         return at;
       }
       code = {0xa1};  // mov eax, [abs32]
       Append(code, static_cast<std::uint32_t>(value));
       code.push_back(0xc3);
       return page.Place(code);
     },
     1234},
    {"call rel32 inside the moved bytes", false, false,
     [](CodePage& page) {
       const std::uintptr_t five = page.Place({0xb8, 5, 0, 0, 0, 0xc3});
       const std::uintptr_t at = page.Place(Bytes(9, 0x90));
       Bytes code = {0xe8};  // call five; add eax, 2; ret
       Append(code, Rel32(at, 5, five));
       code.insert(code.end(), {0x83, 0xc0, 0x02, 0xc3});
       std::memcpy(reinterpret_cast<void*>(at), code.data(), code.size());
       return at;
     },
     7},
    {"jmp rel32 as the whole prologue", false, false,
     [](CodePage& page) {
       const std::uintptr_t nine = page.Place({0xb8, 9, 0, 0, 0, 0xc3});
       const std::uintptr_t at = page.Place(Bytes(5, 0x90));
       Bytes code = {0xe9};
       Append(code, Rel32(at, 5, nine));
       std::memcpy(reinterpret_cast<void*>(at), code.data(), code.size());
       return at;
     },
     9},
    {"ret followed by padding", false, false,
     [](CodePage& page) {
       return page.Place({0x31, 0xc0, 0xc3, 0xcc, 0xcc, 0xcc, 0xcc});
     },
     0},
    {"import stub followed to its function", false, false,
     [](CodePage& page) {
       const std::uintptr_t body = page.Place(CountingBody(&g_body_count));
       if (kX64) {
         // jmp [rip + 0] with the pointer right behind it.
         Bytes stub = {0xff, 0x25, 0, 0, 0, 0};
         Append(stub, static_cast<std::uint64_t>(body));
         return page.Place(stub);
       }
       auto* slot = page.PlaceData(static_cast<std::uint32_t>(body));
       Bytes stub = {0xff, 0x25};  // jmp [abs32]
       Append(stub, static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(slot)));
       return page.Place(stub);
     },
     42},
    {"hot-patch area", false, true,
     [](CodePage& page) {
       // Five int3 of padding before it (the page's gap); mov edi, edi; push ebp; mov ebp, esp;
       // mov eax, 42; pop ebp; ret
       return page.Place({0x8b, 0xff, 0x55, 0x8b, 0xec, 0xb8, 0x2a, 0, 0, 0, 0x5d, 0xc3});
     },
     42},
};

// The bytes an interception may touch: from five before the function to 24 after.
constexpr std::size_t kWatchBefore = 5;
constexpr std::size_t kWatchSize = 32;

TEST(TransactionTest, AttachedFunctionsReachTheReplacementAndDetachRestoresTheirBytes) {
  for (const FunctionCase& c : kFunctionCases) {
    if ((c.x64_only && !kX64) || (c.x86_only && kX64)) continue;
    SCOPED_TRACE(c.name);
    CodePage page(SystemPlatform());
    ASSERT_TRUE(page.ok());
    const std::uintptr_t function = c.place(page);
    ASSERT_EQ(Call(function), c.result);
    // For an import stub the code that changes is the stub's target; watch both.
    const Bytes before = Snapshot(function - kWatchBefore, kWatchSize);

    g_real = reinterpret_cast<void*>(function);
    g_replacement_calls = 0;
    {
      Transaction transaction;
      ASSERT_EQ(transaction.UpdateThread(CurrentThreadHandle()), Error::kOk);
      ASSERT_EQ(transaction.Attach(&g_real, kReplacement), Error::kOk);
      EXPECT_EQ(g_real, reinterpret_cast<void*>(function)) << "changed before the commit";
      ASSERT_EQ(transaction.Commit(), Error::kOk);
    }
    EXPECT_NE(g_real, reinterpret_cast<void*>(function));
    EXPECT_EQ(Call(function), c.result);
    EXPECT_EQ(g_replacement_calls, 1);
    EXPECT_EQ(Call(reinterpret_cast<std::uintptr_t>(g_real)), c.result);  // the trampoline
    EXPECT_EQ(g_replacement_calls, 1);

    {
      Transaction transaction;
      ASSERT_EQ(transaction.Detach(&g_real, kReplacement), Error::kOk);
      ASSERT_EQ(transaction.Commit(), Error::kOk);
    }
    EXPECT_EQ(g_real, reinterpret_cast<void*>(function));
    EXPECT_EQ(Snapshot(function - kWatchBefore, kWatchSize), before);
    EXPECT_EQ(Call(function), c.result);
    EXPECT_EQ(g_replacement_calls, 1);
  }
}

struct RefusalCase {
  const char* name;
  bool x64_only;
  std::function<std::uintptr_t(CodePage&)> place;
  Error error;
};

const RefusalCase kRefusalCases[] = {
    {"jecxz in the prologue", false,
     [](CodePage& page) {
       return page.Place({0x31, 0xc9, 0xe3, 0x02, 0x90, 0x90, 0xc3});
     },
     Error::kUnsupportedBranch},
    {"branch into the patched bytes", false,
     [](CodePage& page) {
       return page.Place({0x31, 0xc0, 0x74, 0x00, 0x90, 0xb8, 7, 0, 0, 0, 0xc3});
     },
     Error::kBranchIntoPatch},
    {"call $+5", false,
     [](CodePage& page) {
       return page.Place({0xe8, 0, 0, 0, 0, 0x58, 0xc3});
     },
     Error::kPcCapture},
    {"ends before five bytes", false,
     [](CodePage& page) {
       return page.Place({0x31, 0xc0, 0xc3, 0x55, 0x89, 0xe5, 0xc3});
     },
     Error::kFunctionTooShort},
    {"VEX instruction", false,
     [](CodePage& page) {
       return page.Place({0xc5, 0xf8, 0x77, 0xc3});
     },
     Error::kUndecodable},
    {"import stub that jumps to itself", false,
     [](CodePage& page) {
       const std::uintptr_t at = page.Place(Bytes(16, 0x90));
       Bytes stub = {0xff, 0x25};
       if (kX64) {
         Append(stub, std::int32_t{0});
         Append(stub, static_cast<std::uint64_t>(at));
       } else {
         Append(stub, static_cast<std::uint32_t>(at + 8));
         stub.resize(8, 0xcc);
         Append(stub, static_cast<std::uint32_t>(at));
       }
       std::memcpy(reinterpret_cast<void*>(at), stub.data(), stub.size());
       return at;
     },
     Error::kIndirectionTooDeep},
};

TEST(TransactionTest, RefusedFunctionsStayUnpatched) {
  for (const RefusalCase& c : kRefusalCases) {
    if (c.x64_only && !kX64) continue;
    SCOPED_TRACE(c.name);
    CodePage page(SystemPlatform());
    ASSERT_TRUE(page.ok());
    const std::uintptr_t function = c.place(page);
    const Bytes before = Snapshot(function - kWatchBefore, kWatchSize);
    g_real = reinterpret_cast<void*>(function);
    Transaction transaction;
    EXPECT_EQ(transaction.Attach(&g_real, kReplacement), c.error);
    EXPECT_EQ(transaction.Commit(), Error::kOk);
    EXPECT_EQ(g_real, reinterpret_cast<void*>(function));
    EXPECT_EQ(Snapshot(function - kWatchBefore, kWatchSize), before);
  }
}

TEST(TransactionTest, UnreadableAndNullArgumentsAreRefused) {
  Transaction transaction;
  void* unmapped = reinterpret_cast<void*>(std::uintptr_t{0x10});
  EXPECT_EQ(transaction.Attach(&unmapped, kReplacement), Error::kUnreadable);
  EXPECT_EQ(unmapped, reinterpret_cast<void*>(std::uintptr_t{0x10}));
  void* null_function = nullptr;
  EXPECT_EQ(transaction.Attach(&null_function, kReplacement), Error::kNullArgument);
  EXPECT_EQ(transaction.Attach(nullptr, kReplacement), Error::kNullArgument);
  g_real = reinterpret_cast<void*>(&CountingReplacement);
  EXPECT_EQ(transaction.Attach(&g_real, nullptr), Error::kNullArgument);
  EXPECT_EQ(transaction.UpdateThread(nullptr), Error::kNullArgument);
}

// Platforms that fail one step, each in a fresh interceptor of its own.
class FailingPlatform : public ForwardingPlatform {
 public:
  enum class Fail { kAllocate, kWritable, kWritableAtCommit, kSuspend, kFarMemory };
  explicit FailingPlatform(Fail fail) : ForwardingPlatform(SystemPlatform()), fail_(fail) {}

  std::uintptr_t AllocateCode(std::uintptr_t hint, std::size_t size) noexcept override {
    if (fail_ == Fail::kAllocate && hint != 0) return 0;
    if (fail_ == Fail::kFarMemory && hint != 0) {
      // 1.5 GB away: in reach of the function, out of reach of what it addresses on the other
      // side (see the function placed by the test).
      return ForwardingPlatform::AllocateCode(FarSide(hint), size);
    }
    return ForwardingPlatform::AllocateCode(hint, size);
  }
  bool MakeWritable(std::uintptr_t address, std::size_t size,
                    std::uint32_t& previous) noexcept override {
    if (address == watched_) {
      ++watched_calls_;
      if (fail_ == Fail::kWritable) return false;
      // The attach probes the function once; the commit's call is the second.
      if (fail_ == Fail::kWritableAtCommit && watched_calls_ > 1) return false;
    }
    return ForwardingPlatform::MakeWritable(address, size, previous);
  }
  bool IsCurrentThread(void* thread) noexcept override {
    return thread != kOtherThread && ForwardingPlatform::IsCurrentThread(thread);
  }
  bool SuspendThread(void* thread) noexcept override {
    if (thread == kOtherThread) return false;
    return ForwardingPlatform::SuspendThread(thread);
  }

  static std::uintptr_t FarSide(std::uintptr_t hint) {
    constexpr std::uintptr_t kDistance = 0x60000000;
    return hint > kDistance + 0x10000000 ? hint - kDistance : hint + kDistance;
  }

  void Watch(std::uintptr_t address) { watched_ = address; }
  static inline void* const kOtherThread = reinterpret_cast<void*>(std::uintptr_t{0x4242});

 private:
  Fail fail_;
  std::uintptr_t watched_ = 0;
  int watched_calls_ = 0;
};

TEST(TransactionTest, PlatformFailuresLeaveEverythingUnpatched) {
  using Fail = FailingPlatform::Fail;
  struct Case {
    const char* name;
    Fail fail;
    bool x64_only;
    Error attach_error;  // of the watched (second) function
    Error commit_error;  // when it fails, a first, unobjectionable function is attached too
  };
  const Case cases[] = {
      {"no memory near the function", Fail::kAllocate, true, Error::kNoNearMemory, Error::kOk},
      {"function cannot be made writable", Fail::kWritable, false, Error::kNotWritable, Error::kOk},
      {"writable at attach, not at commit", Fail::kWritableAtCommit, false, Error::kOk,
       Error::kNotWritable},
      {"an enlisted thread cannot be suspended", Fail::kSuspend, false, Error::kOk,
       Error::kThreadFailure},
      {"trampoline out of reach of a RIP-relative operand", Fail::kFarMemory, true,
       Error::kDisplacementOutOfRange, Error::kOk},
  };
  for (const Case& c : cases) {
    if (c.x64_only && !kX64) continue;
    SCOPED_TRACE(c.name);
    FailingPlatform platform(c.fail);
    Interceptor interceptor(platform);
    CodePage page(SystemPlatform());
    ASSERT_TRUE(page.ok());
    std::uint32_t counter = 0;
    const std::uintptr_t first = page.Place(CountingBody(&counter));
    std::uintptr_t second = page.Place(CountingBody(&counter));
    if (c.fail == Fail::kFarMemory) {
      // mov eax, [rip + disp] reaching 1.75 GB to the side away from the trampoline.
      const std::uintptr_t far_side = FailingPlatform::FarSide(second);
      const std::int32_t disp = far_side < second ? 0x70000000 : -0x70000000;
      Bytes code = {0x8b, 0x05};
      Append(code, disp);
      code.push_back(0xc3);
      second = page.Place(code);
    }
    platform.Watch(second);
    const Bytes first_before = Snapshot(first, kWatchSize);
    const Bytes second_before = Snapshot(second, kWatchSize);
    void* real_first = reinterpret_cast<void*>(first);
    void* real_second = reinterpret_cast<void*>(second);
    {
      Transaction transaction(interceptor);
      if (c.fail == Fail::kSuspend) {
        ASSERT_EQ(transaction.UpdateThread(FailingPlatform::kOtherThread), Error::kOk);
      }
      if (c.commit_error != Error::kOk) {
        ASSERT_EQ(transaction.Attach(&real_first, kReplacement), Error::kOk);
      }
      EXPECT_EQ(transaction.Attach(&real_second, kReplacement), c.attach_error);
      EXPECT_EQ(transaction.Commit(), c.commit_error);
    }
    EXPECT_EQ(real_first, reinterpret_cast<void*>(first));
    EXPECT_EQ(real_second, reinterpret_cast<void*>(second));
    EXPECT_EQ(Snapshot(first, kWatchSize), first_before);
    EXPECT_EQ(Snapshot(second, kWatchSize), second_before);
  }
}

TEST(TransactionTest, AbortAndDestructionLeaveFunctionsUnpatched) {
  CodePage page(SystemPlatform());
  ASSERT_TRUE(page.ok());
  std::uint32_t counter = 0;
  const std::uintptr_t function = page.Place(CountingBody(&counter));
  const Bytes before = Snapshot(function, kWatchSize);
  void* real = reinterpret_cast<void*>(function);
  {
    Transaction transaction;
    ASSERT_EQ(transaction.Attach(&real, kReplacement), Error::kOk);
    transaction.Abort();
    EXPECT_EQ(transaction.Attach(&real, kReplacement), Error::kNoTransaction);
    EXPECT_EQ(transaction.Commit(), Error::kNoTransaction);
  }
  {
    Transaction transaction;
    ASSERT_EQ(transaction.Attach(&real, kReplacement), Error::kOk);
  }  // destroyed without a commit
  EXPECT_EQ(real, reinterpret_cast<void*>(function));
  EXPECT_EQ(Snapshot(function, kWatchSize), before);
  EXPECT_EQ(Call(function), 42);
  EXPECT_EQ(counter, 1u);
}

TEST(TransactionTest, OperationsThatConflictAreRefused) {
  CodePage page(SystemPlatform());
  ASSERT_TRUE(page.ok());
  std::uint32_t counter = 0;
  const std::uintptr_t function = page.Place(CountingBody(&counter));
  g_real = reinterpret_cast<void*>(function);
  void* same_function = reinterpret_cast<void*>(function);
  {
    Transaction transaction;
    ASSERT_EQ(transaction.Attach(&g_real, kReplacement), Error::kOk);
    EXPECT_EQ(transaction.Attach(&same_function, kReplacement), Error::kDuplicateOperation);
    Transaction nested;  // same thread: closed from the start
    EXPECT_EQ(nested.Attach(&same_function, kReplacement), Error::kNoTransaction);
    EXPECT_EQ(nested.Commit(), Error::kNoTransaction);
    ASSERT_EQ(transaction.Commit(), Error::kOk);
  }
  {
    Transaction transaction;
    EXPECT_EQ(transaction.Attach(&same_function, kReplacement), Error::kAlreadyAttached);
    EXPECT_EQ(transaction.Detach(&same_function, kReplacement), Error::kNotAttached);
    void* other_replacement = reinterpret_cast<void*>(&Call);
    EXPECT_EQ(transaction.Detach(&g_real, other_replacement), Error::kNotAttached);
    ASSERT_EQ(transaction.Detach(&g_real, kReplacement), Error::kOk);
    EXPECT_EQ(transaction.Detach(&g_real, kReplacement), Error::kDuplicateOperation);
    ASSERT_EQ(transaction.Commit(), Error::kOk);
  }
  EXPECT_EQ(g_real, reinterpret_cast<void*>(function));
}

// Watches what the engine does to the protection of one code page: the protection it had before
// it was first made writable, and the one it was left with. (The engine's own trampoline blocks
// are sealed by other calls and not watched.)
class ProtectionWatchingPlatform : public ForwardingPlatform {
 public:
  static constexpr std::uintptr_t kPage = 0x1000;
  explicit ProtectionWatchingPlatform(std::uintptr_t page)
      : ForwardingPlatform(SystemPlatform()), page_(page) {}

  bool MakeWritable(std::uintptr_t address, std::size_t size,
                    std::uint32_t& previous) noexcept override {
    if (!ForwardingPlatform::MakeWritable(address, size, previous)) return false;
    for (std::uintptr_t page = First(address); page < address + size; page += kPage) {
      if (page != page_) continue;
      if (original_.find(page) == original_.end()) original_[page] = previous;
      current_[page] = kWritable;
    }
    return true;
  }
  bool RestoreProtection(std::uintptr_t address, std::size_t size,
                         std::uint32_t previous) noexcept override {
    for (std::uintptr_t page = First(address); page < address + size; page += kPage) {
      if (page == page_) current_[page] = previous;
    }
    return ForwardingPlatform::RestoreProtection(address, size, previous);
  }

  // Whether the page was made writable at all, and whether it was left as it was before.
  [[nodiscard]] bool Touched() const { return !current_.empty(); }
  [[nodiscard]] bool LeftAsFound() const {
    return current_.empty() || current_.at(page_) == original_.at(page_);
  }

 private:
  static constexpr std::uint32_t kWritable = ~std::uint32_t{0};
  static std::uintptr_t First(std::uintptr_t address) { return address & ~(kPage - 1); }
  std::uintptr_t page_;
  std::map<std::uintptr_t, std::uint32_t> original_;
  std::map<std::uintptr_t, std::uint32_t> current_;
};

// Two functions on one read-only code page, patched in one commit: the page is read-only again
// afterwards, not left writable by the second patch's view of it.
TEST(TransactionTest, CommitLeavesASharedPageAsItFoundIt) {
  CodePage page(SystemPlatform());
  ASSERT_TRUE(page.ok());
  std::uint32_t counter = 0;
  const std::uintptr_t first = page.Place(CountingBody(&counter));
  const std::uintptr_t second = page.Place(CountingBody(&counter));
  const std::uintptr_t code_page = first & ~(ProtectionWatchingPlatform::kPage - 1);
  ASSERT_EQ(second & ~(ProtectionWatchingPlatform::kPage - 1), code_page);
  ASSERT_TRUE(SystemPlatform().SealCode(code_page, ProtectionWatchingPlatform::kPage));
  ProtectionWatchingPlatform platform(code_page);
  Interceptor interceptor(platform);
  void* reals[] = {reinterpret_cast<void*>(first), reinterpret_cast<void*>(second)};
  for (const bool attach : {true, false}) {
    SCOPED_TRACE(attach ? "attach" : "detach");
    Transaction transaction(interceptor);
    for (void*& real : reals) {
      ASSERT_EQ(attach ? transaction.Attach(&real, kReplacement)
                       : transaction.Detach(&real, kReplacement),
                Error::kOk);
    }
    ASSERT_EQ(transaction.Commit(), Error::kOk);
    EXPECT_TRUE(platform.Touched());
    EXPECT_TRUE(platform.LeftAsFound());
    if (attach) {
      g_real = reals[0];  // both bodies are alike: the replacement calls through the first
      EXPECT_EQ(Call(first), 42);
      EXPECT_EQ(Call(second), 42);
      EXPECT_EQ(counter, 2u);
    }
  }
}

// Many functions in one transaction share trampoline blocks; all of them work and all come back.
TEST(TransactionTest, ManyFunctionsInOneTransaction) {
  constexpr int kCount = 40;
  CodePage page(SystemPlatform());
  ASSERT_TRUE(page.ok());
  std::uint32_t counter = 0;
  std::vector<std::uintptr_t> functions;
  for (int i = 0; i < kCount; ++i) functions.push_back(page.Place(CountingBody(&counter)));
  std::vector<Bytes> before;
  for (const std::uintptr_t function : functions) before.push_back(Snapshot(function, kWatchSize));
  // One real pointer per function; the shared replacement needs just one of them.
  std::vector<void*> reals;
  for (const std::uintptr_t function : functions) {
    reals.push_back(reinterpret_cast<void*>(function));
  }
  {
    Transaction transaction;
    for (void*& real : reals) ASSERT_EQ(transaction.Attach(&real, kReplacement), Error::kOk);
    ASSERT_EQ(transaction.Commit(), Error::kOk);
  }
  for (int i = 0; i < kCount; ++i) {
    EXPECT_EQ(Call(reinterpret_cast<std::uintptr_t>(reals[i])), 42);  // each trampoline
  }
  EXPECT_EQ(counter, static_cast<std::uint32_t>(kCount));
  {
    Transaction transaction;
    for (void*& real : reals) ASSERT_EQ(transaction.Detach(&real, kReplacement), Error::kOk);
    ASSERT_EQ(transaction.Commit(), Error::kOk);
  }
  for (int i = 0; i < kCount; ++i) {
    EXPECT_EQ(reals[i], reinterpret_cast<void*>(functions[i]));
    EXPECT_EQ(Snapshot(functions[i], kWatchSize), before[i]);
  }
}

}  // namespace
}  // namespace hook
