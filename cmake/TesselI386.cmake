# tessel_add_i386_test(NAME <name> SOURCES <files...>)
# Builds <name> as i386 Linux code (-m32) and registers it, run under qemu-i386 by ctest. The 32-bit
# product's portable code cannot run as Windows code on these machines, but it can run this way,
# where 32-bit sizes and pointers are what they are in the product. Needs g++-multilib and
# qemu-user (scripts/setup.sh installs both).
# The programs are ordinary targets of this tree (no nested build, so the tree's job count holds),
# linked with one GoogleTest built for i386 from Debian's sources. They are built in one tree only,
# the one with TESSEL_I386_TESTS on (the native-asan preset), where they also carry ASan and UBSan
# (their 32-bit runtimes work under qemu-i386).
option(TESSEL_I386_TESTS "Build and run the i386 test programs under qemu-i386" OFF)

function(tessel_add_i386_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES" ${ARGN})
  if(NOT TESSEL_I386_TESTS OR TESSEL_WINDOWS OR TESSEL_FUZZ)
    return()
  endif()
  find_program(TESSEL_QEMU_I386 qemu-i386 REQUIRED)
  if(NOT TARGET tessel_gtest_i386)
    set(gtest_dir /usr/src/googletest/googletest)
    add_library(tessel_gtest_i386 STATIC EXCLUDE_FROM_ALL
                ${gtest_dir}/src/gtest-all.cc ${gtest_dir}/src/gtest_main.cc)
    target_include_directories(tessel_gtest_i386 SYSTEM BEFORE PUBLIC ${gtest_dir}/include)
    target_include_directories(tessel_gtest_i386 PRIVATE ${gtest_dir})
    target_compile_options(tessel_gtest_i386 PUBLIC -m32 -pthread)
    target_link_options(tessel_gtest_i386 PUBLIC -m32 -pthread)
    # GCC 12 at -m32 -O2 sees a false overlap in gtest.cc's std::string concatenation.
    target_compile_options(tessel_gtest_i386 PRIVATE -Wno-restrict)
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  tessel_target_defaults(${T_NAME})
  target_include_directories(${T_NAME} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR})
  target_link_libraries(${T_NAME} PRIVATE tessel_gtest_i386)
  add_test(NAME ${T_NAME} COMMAND ${TESSEL_QEMU_I386} $<TARGET_FILE:${T_NAME}>)
  set_tests_properties(${T_NAME} PROPERTIES TIMEOUT 600 LABELS "native;i386")
  if(TESSEL_SANITIZE)
    # LeakSanitizer stops the process's threads with ptrace, which qemu-user does not provide: the
    # program would hang at exit. Address and undefined-behaviour checks stay on.
    set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
  endif()
endfunction()
