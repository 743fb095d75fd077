# tessel_add_i386_test(NAME <name> SOURCE_DIR <dir>)
# Builds the CMake project in <dir> as i386 Linux code (-m32) and registers its program <name>,
# run under qemu-i386 by the native tree's ctest. The 32-bit product's portable code cannot run
# as Windows code on these machines, but it can run this way, where 32-bit sizes and pointers are
# what they are in the product. A separate build, since one CMake tree has one target
# architecture. Needs g++-multilib and qemu-user (scripts/setup.sh installs both). In the sanitizer
# tree it is built with ASan and UBSan too (their 32-bit runtimes work under qemu-i386).
include(ExternalProject)

function(tessel_add_i386_test)
  cmake_parse_arguments(T "" "NAME;SOURCE_DIR" "" ${ARGN})
  find_program(TESSEL_QEMU_I386 qemu-i386 REQUIRED)
  set(flags -m32)
  set(build_type Release)
  if(TESSEL_SANITIZE)
    string(APPEND flags
           " -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer")
    set(build_type ${CMAKE_BUILD_TYPE})
  endif()
  set(binary_dir ${CMAKE_CURRENT_BINARY_DIR}/${T_NAME}_build)
  ExternalProject_Add(${T_NAME}_project
    SOURCE_DIR ${T_SOURCE_DIR}
    BINARY_DIR ${binary_dir}
    CMAKE_CACHE_ARGS
      -DCMAKE_BUILD_TYPE:STRING=${build_type}
      -DCMAKE_C_COMPILER:STRING=${CMAKE_C_COMPILER}
      -DCMAKE_CXX_COMPILER:STRING=${CMAKE_CXX_COMPILER}
      -DCMAKE_C_FLAGS:STRING=${flags}
      -DCMAKE_CXX_FLAGS:STRING=${flags}
      -DCMAKE_EXE_LINKER_FLAGS:STRING=${flags}
      -DTESSEL_SOURCE_DIR:PATH=${CMAKE_SOURCE_DIR}
      -DTESSEL_WERROR:BOOL=${TESSEL_WERROR}
    BUILD_ALWAYS ON
    INSTALL_COMMAND ""
    USES_TERMINAL_BUILD ON)
  add_test(NAME ${T_NAME} COMMAND ${TESSEL_QEMU_I386} ${binary_dir}/${T_NAME})
  set_tests_properties(${T_NAME} PROPERTIES TIMEOUT 300 LABELS "native;i386")
  if(TESSEL_SANITIZE)
    # LeakSanitizer stops the process's threads with ptrace, which qemu-user does not provide: the
    # program would hang at exit. Address and undefined-behaviour checks stay on.
    set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
  endif()
endfunction()
