# Shared set-up of the i386 test projects (tessel_add_i386_test builds them with -m32): the
# language level of the main tree, GoogleTest from Debian's sources built for i386, and threads.
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)

set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
# GCC 12 at -m32 -O2 sees a false overlap in gtest.cc's std::string concatenation.
target_compile_options(gtest PRIVATE -Wno-restrict)
find_package(Threads REQUIRED)
