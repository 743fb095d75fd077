// The current process's open handles, private bytes and heap bytes in use, for tests that look
// for leaks. The private bytes include memory the heaps keep free for reuse, so a small leak can
// hide in them; the heap figure counts only the blocks allocated now.
//
// Wine 8 answers GetProcessHandleCount with 0 and fills no PrivateUsage. The figures then come
// from what Wine does fill: the process's entries in the system handle table, and the pagefile
// usage (the commit charge, which Windows reports as the private bytes too; under Wine the
// process's anonymous resident memory).
#ifndef TESSEL_TESTS_SUPPORT_PROCESS_FIGURES_H_
#define TESSEL_TESTS_SUPPORT_PROCESS_FIGURES_H_

#include <cstdint>

namespace test_support {

struct ProcessFigures {
  // -1 when neither way gave a figure.
  std::int64_t handles = -1;
  std::int64_t private_bytes = -1;
  // The bytes of every allocated block of the process's heaps (the C runtime's included).
  std::int64_t heap_bytes = -1;
};

[[nodiscard]] ProcessFigures MeasureProcess();

}  // namespace test_support

#endif  // TESSEL_TESTS_SUPPORT_PROCESS_FIGURES_H_
