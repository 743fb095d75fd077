# Test registration for the native tree (packaged GoogleTest) and the Windows trees (GoogleTest
# sources built by the cross compiler, test programs run through Wine under one prefix per tree).

if(TESSEL_WINDOWS)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  add_library(tessel_gtest INTERFACE)
  target_link_libraries(tessel_gtest INTERFACE gtest gmock)
  add_library(tessel_gtest_main INTERFACE)
  target_link_libraries(tessel_gtest_main INTERFACE gtest_main gmock)
else()
  find_package(GTest REQUIRED)
  add_library(tessel_gtest INTERFACE)
  target_link_libraries(tessel_gtest INTERFACE GTest::gtest GTest::gmock)
  add_library(tessel_gtest_main INTERFACE)
  target_link_libraries(tessel_gtest_main INTERFACE GTest::gtest_main GTest::gmock)
endif()

if(TESSEL_RUN_WINDOWS_TESTS)
  # One Wine prefix per build tree. The wrapper sets WINEPREFIX and runs the 64-bit loader directly
  # (the /usr/bin/wine wrapper looks for the 32-bit loader and fails here).
  set(TESSEL_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-run.sh.in ${CMAKE_BINARY_DIR}/wine-run.sh
                 @ONLY FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
                 GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run.sh)
  set(TESSEL_WINE_RUN ${CMAKE_BINARY_DIR}/wine-run.sh)
  # Every Windows test needs the prepared prefix; ctest runs the set-up first.
  add_test(NAME wineprefix_setup
           COMMAND ${CMAKE_SOURCE_DIR}/scripts/prepare-wineprefix.sh ${TESSEL_WINEPREFIX}
                   ${CMAKE_BINARY_DIR})
  set_tests_properties(wineprefix_setup PROPERTIES FIXTURES_SETUP WinePrefix TIMEOUT 300)
endif()

# tessel_add_test(NAME <name> SOURCES <files...> [LIBS <libs...>] [NO_MAIN] [TIMEOUT <s>]
#                 [LABELS <labels...>] [HTTP_ROOT <dir>] [SCREEN])
# HTTP_ROOT: the test runs with the loopback test server up, serving <dir>; the program reads the
# port from the environment variable TESSEL_HTTP_PORT and the request log's path from
# TESSEL_HTTP_LOG (one JSON line per request).
# SCREEN: the program shows windows, takes the focus or reads the screen; such programs take turns
# (ctest resource lock "screen"), the others run beside each other.
# One test program = one ctest entry: under Wine each start costs seconds, so group many cases in
# one program. In the 32-bit Windows tree the program is built but not registered.
function(tessel_add_test)
  cmake_parse_arguments(T "NO_MAIN;SCREEN" "NAME;TIMEOUT;HTTP_ROOT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  tessel_target_defaults(${T_NAME})
  if(T_NO_MAIN)
    target_link_libraries(${T_NAME} PRIVATE tessel_gtest ${T_LIBS})
  else()
    target_link_libraries(${T_NAME} PRIVATE tessel_gtest_main ${T_LIBS})
  endif()
  target_include_directories(${T_NAME} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set(command ${T_NAME})
  if(T_HTTP_ROOT)
    set(command ${CMAKE_SOURCE_DIR}/tests/support/with_http_server.sh ${T_HTTP_ROOT}
                ${CMAKE_CURRENT_BINARY_DIR}/${T_NAME}.http.log)
    if(TESSEL_WINDOWS)
      list(APPEND command ${TESSEL_WINE_RUN})
    endif()
    list(APPEND command $<TARGET_FILE:${T_NAME}>)
  endif()
  if(TESSEL_WINDOWS)
    if(TESSEL_RUN_WINDOWS_TESTS)
      add_test(NAME ${T_NAME} COMMAND ${command})
      set_tests_properties(${T_NAME} PROPERTIES FIXTURES_REQUIRED WinePrefix TIMEOUT ${T_TIMEOUT}
                                                LABELS "windows;${T_LABELS}")
      if(T_SCREEN)
        set_tests_properties(${T_NAME} PROPERTIES RESOURCE_LOCK screen)
      endif()
    endif()
  else()
    add_test(NAME ${T_NAME} COMMAND ${command})
    set_tests_properties(${T_NAME} PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS "native;${T_LABELS}")
  endif()
endfunction()

# The shared test data (URL test vectors and corpus) lives beside the checkout; worktrees that sit
# deeper fall back to the workplace copy.
if(EXISTS ${CMAKE_SOURCE_DIR}/../shared/testdata)
  set(tessel_testdata_default ${CMAKE_SOURCE_DIR}/../shared/testdata)
else()
  set(tessel_testdata_default /work/shared/testdata)
endif()
set(TESSEL_TESTDATA_DIR ${tessel_testdata_default} CACHE PATH "Shared test data (URL vectors)")

# tessel_add_fuzzer(NAME <name> SOURCES <files...> [LIBS <libs...>] [CORPUS <dir>]): a libFuzzer
# target with its seed corpus in the repository.
# In the fuzzing tree (TESSEL_FUZZ) it links libFuzzer; scripts/fuzz.sh <name> <seconds> runs it,
# finding the program and the corpus through build/native-fuzz/fuzzers/<name>.txt.
# In the other native trees the same target links a plain driver (tests/fuzz/replay_main.cc) that
# runs each seed once, so the seeds are replayed by the ordinary test run, also under ASan and
# UBSan (native-asan).
# With CORPUS, the ctest entry <name>_seeds runs every seed once.
function(tessel_add_fuzzer)
  cmake_parse_arguments(F "" "NAME;CORPUS" "SOURCES;LIBS" ${ARGN})
  if(TESSEL_WINDOWS)
    return()
  endif()
  if(NOT TESSEL_FUZZ AND NOT F_CORPUS)
    return()
  endif()
  add_executable(${F_NAME} ${F_SOURCES})
  tessel_target_defaults(${F_NAME})
  target_include_directories(${F_NAME} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR})
  target_link_libraries(${F_NAME} PRIVATE ${F_LIBS})
  if(TESSEL_FUZZ)
    target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
    file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/fuzzers/${F_NAME}.txt
         CONTENT "$<TARGET_FILE:${F_NAME}>\n${F_CORPUS}\n")
    set(seed_command ${F_NAME} -runs=0 ${F_CORPUS})
  else()
    target_sources(${F_NAME} PRIVATE ${CMAKE_SOURCE_DIR}/tests/fuzz/replay_main.cc)
    set(seed_command ${F_NAME} ${F_CORPUS})
  endif()
  if(F_CORPUS)
    add_test(NAME ${F_NAME}_seeds COMMAND ${seed_command})
    set_tests_properties(${F_NAME}_seeds PROPERTIES TIMEOUT 300 LABELS "native;fuzz")
  endif()
endfunction()

# tessel_add_scenario_test(NAME <name> [HTTP_ROOT <dir>] [OPTIONS <args...>]
#                          SCENARIO <path> [CHECKS <args...>] [SCENARIO <path> [CHECKS <args...>]]...)
# One ctest entry: one start of the browser simulator runs the scenarios in order, each against a
# host of its own under Wine, then tests/e2e/check_trace.py checks each scenario's trace with the
# CHECKS that follow it (tests/e2e/run_scenario.sh). Grouping scenarios saves the simulator's Wine
# start per scenario. Windows x86_64 tree only. SCENARIO: relative to tools/browser_sim/scenarios,
# or absolute. OPTIONS go to browser_sim. The outputs go to <binary dir>/<name> (with several
# scenarios, one folder each, named after the scenario file).
# The simulators' frame windows sit at one place of the one X screen and screenshots copy the
# screen: these tests take turns, with the other programs that use the screen (lock "screen").
function(tessel_add_scenario_test)
  if(NOT TESSEL_RUN_WINDOWS_TESTS)
    return()
  endif()
  set(name "")
  set(http_root "")
  set(options "")
  set(groups "")
  set(keyword "")
  foreach(arg IN LISTS ARGN)
    if(arg MATCHES "^(NAME|HTTP_ROOT|OPTIONS|SCENARIO|CHECKS)$")
      set(keyword ${arg})
      continue()
    endif()
    if(keyword STREQUAL "NAME")
      set(name ${arg})
    elseif(keyword STREQUAL "HTTP_ROOT")
      set(http_root ${arg})
    elseif(keyword STREQUAL "OPTIONS")
      list(APPEND options ${arg})
    elseif(keyword STREQUAL "SCENARIO")
      if(NOT IS_ABSOLUTE ${arg})
        set(arg ${CMAKE_SOURCE_DIR}/tools/browser_sim/scenarios/${arg})
      endif()
      list(APPEND groups -- ${arg})
    elseif(keyword STREQUAL "CHECKS")
      list(APPEND groups ${arg})
    else()
      message(FATAL_ERROR "tessel_add_scenario_test: unexpected ${arg}")
    endif()
  endforeach()
  if(NOT name OR NOT groups)
    message(FATAL_ERROR "tessel_add_scenario_test needs NAME and at least one SCENARIO")
  endif()
  set(command ${CMAKE_SOURCE_DIR}/tests/e2e/run_scenario.sh ${TESSEL_WINE_RUN}
              $<TARGET_FILE:browser_sim> ${CMAKE_CURRENT_BINARY_DIR}/${name} ${options} ${groups})
  if(http_root)
    set(command ${CMAKE_SOURCE_DIR}/tests/support/with_http_server.sh ${http_root}
                ${CMAKE_CURRENT_BINARY_DIR}/${name}.http.log ${command})
  endif()
  add_test(NAME ${name} COMMAND ${command})
  set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED WinePrefix TIMEOUT 300
                                          RESOURCE_LOCK screen LABELS "windows;e2e")
endfunction()
