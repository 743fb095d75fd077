// The stand-in control's tests run in one single-threaded apartment, as a host's control thread.
#include <ole2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include "base/win/scoped_com_initializer.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  const base::win::ScopedOleInitializer ole;
  if (!ole.Succeeded()) return 2;
  return RUN_ALL_TESTS();
}
