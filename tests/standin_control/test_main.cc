// The stand-in control's tests run in one single-threaded apartment, as a host's control thread.
#include <ole2.h>
#include <windows.h>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (FAILED(::OleInitialize(nullptr))) return 2;
  const int result = RUN_ALL_TESTS();
  ::OleUninitialize();
  return result;
}
