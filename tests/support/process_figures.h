// The current process's open handles and private bytes, for tests that look for leaks.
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
};

[[nodiscard]] ProcessFigures MeasureProcess();

}  // namespace test_support

#endif  // TESSEL_TESTS_SUPPORT_PROCESS_FIGURES_H_
