# Compiler settings shared by every target of the three trees.

# TESSEL_WINDOWS: the Win32 layer and the program are built (mingw trees only).
# TESSEL_RUN_WINDOWS_TESTS: Windows test programs are registered with ctest (x86_64 only: 32-bit code
# cannot run on these machines).
if(WIN32)
  set(TESSEL_WINDOWS ON)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(TESSEL_RUN_WINDOWS_TESTS ON)
  else()
    set(TESSEL_RUN_WINDOWS_TESTS OFF)
  endif()
else()
  set(TESSEL_WINDOWS OFF)
  set(TESSEL_RUN_WINDOWS_TESTS OFF)
endif()

add_library(tessel_build_flags INTERFACE)
target_compile_options(tessel_build_flags INTERFACE -Wall -Wextra)
if(TESSEL_WERROR)
  target_compile_options(tessel_build_flags INTERFACE -Werror)
endif()
if(TESSEL_WINDOWS)
  # Target Windows 7 (what Wine reports) with Unicode APIs; keep windows.h lean.
  target_compile_definitions(tessel_build_flags INTERFACE
    UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601 WINVER=0x0601
    _WIN32_IE=0x0800)
  # Every image is relocatable (ASLR, with its relocations kept) and its data never executable;
  # 64-bit images take high-entropy addresses. Said here, not left to the linker's defaults.
  target_link_options(tessel_build_flags INTERFACE -Wl,--dynamicbase -Wl,--nxcompat)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    target_link_options(tessel_build_flags INTERFACE -Wl,--high-entropy-va)
  endif()
endif()
if(TESSEL_SANITIZE)
  target_compile_options(tessel_build_flags INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(tessel_build_flags INTERFACE -fsanitize=address,undefined)
endif()

if(TESSEL_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "TESSEL_FUZZ needs clang (libFuzzer): use the native-fuzz preset")
  endif()
  # Everything is instrumented for coverage and checked by the sanitizers; only the fuzz targets
  # link libFuzzer's main (tessel_add_fuzzer).
  target_compile_options(tessel_build_flags INTERFACE
    -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
    -fno-omit-frame-pointer)
  target_link_options(tessel_build_flags INTERFACE -fsanitize=address,undefined)
endif()

# tessel_precompile_com_headers(target): the Windows, COM and HTML-document headers as one
# precompiled header of the target (the stand-in control and its tests, whose files each include
# most of them). No C++ library header: mingw-w64's wchar.h (under <string>) precompiled loses its
# system-header status, and GCC then warns about its inline wmemcpy in every file.
function(tessel_precompile_com_headers target)
  target_precompile_headers(${target} PRIVATE
    <windows.h> <ole2.h> <oaidl.h> <ocidl.h> <docobj.h> <exdisp.h> <mshtml.h> <mshtmhst.h>
    <shobjidl.h>)
endfunction()

# tessel_precompile_windows_headers(target): <windows.h> and <ole2.h> as one precompiled header
# of the target (the Win32 layer, where nearly every file includes them; the COM set above would
# be a 230 MB header that most of its files do not need).
function(tessel_precompile_windows_headers target)
  target_precompile_headers(${target} PRIVATE <windows.h> <ole2.h>)
endfunction()

# tessel_target_defaults(target): applies the shared flags and the source root include path.
function(tessel_target_defaults target)
  target_link_libraries(${target} PRIVATE tessel_build_flags)
endfunction()

