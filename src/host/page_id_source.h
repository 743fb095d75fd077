// The process's page identifiers: every view's committed pages are numbered from one counter, so
// no two views ever report the same page identifier. Lock-free, any thread.
#ifndef TESSEL_HOST_PAGE_ID_SOURCE_H_
#define TESSEL_HOST_PAGE_ID_SOURCE_H_

#include <atomic>
#include <cstdint>

class PageIdSource {
 public:
  static constexpr std::int32_t kFirstPageId = 1;

  // The one counter of the process.
  [[nodiscard]] static PageIdSource& Process() noexcept;

  // The next identifier to hand out; the browser may also set a lower one.
  void Set(std::int32_t next) noexcept { next_.store(next); }
  // Skips count identifiers and one more (the browser's ViewMsg_SkipPageIds). A skip that would
  // pass the largest identifier changes nothing.
  void Skip(std::int32_t count) noexcept;
  // Hands out the next identifier.
  [[nodiscard]] std::int32_t Take() noexcept { return next_.fetch_add(1); }
  [[nodiscard]] std::int32_t Peek() const noexcept { return next_.load(); }

 private:
  std::atomic<std::int32_t> next_{kFirstPageId};
};

#endif  // TESSEL_HOST_PAGE_ID_SOURCE_H_
