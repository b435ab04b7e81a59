# GoogleTest, and how test code is compiled. The framework is Debian's: its prebuilt libraries in
# the native builds, and built from its sources (the same version) in the Windows cross builds.
# Test programs are registered by cmake/TestRegistration.cmake.

# Test code is compiled at -Og: a quarter less compile time than -O1 for a GoogleTest file under
# mingw (-O1 took half the time of -O2), for links a fifth longer; on one core the x86_64 build's
# test programs compiled in 11 s less and linked in 2.6 s more. The code under
# test keeps its own flags. Under the sanitizers at -O0 (their checks cost -O1 as much compile time
# again, and unoptimised code keeps every access they check). The programs marked SPEED, whose own
# code is hot (the reference decoder, the test disks and folder states of the enumerations of
# cut-off updates, the fault tables), take -O1 everywhere, which runs them about as fast as -O2:
# at -Og the native crash-point enumeration took 17 s instead of 10.
function(setup_test_flags target)
  cmake_parse_arguments(T "SPEED" "" "" ${ARGN})
  if(T_SPEED)
    target_compile_options(${target} PRIVATE -O1)
  elseif(SETUP_SANITIZE)
    target_compile_options(${target} PRIVATE -O0)
  else()
    target_compile_options(${target} PRIVATE -Og)
  endif()
  setup_without_intrinsics(${target})
endfunction()

set(SETUP_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources")
if(CMAKE_CROSSCOMPILING)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  # With the test code's flags: half the time of the build's own for the same code size.
  # Unoptimised, it compiled a little faster still, but every test program's link then took four
  # times as long (2.8 s against 0.9 s on x86_64).
  add_subdirectory(${SETUP_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/_googletest EXCLUDE_FROM_ALL SYSTEM)
  foreach(framework gtest gtest_main)
    setup_test_flags(${framework})
    target_compile_options(${framework} PRIVATE -Wno-error)   # its warnings are not ours to fix
  endforeach()
else()
  # Compiling the framework took a minute of each native configuration (two under the sanitizers);
  # an uninstrumented framework does not hide a fault of the code under test from them.
  find_package(GTest CONFIG REQUIRED)
  add_library(gtest_main INTERFACE)
  target_link_libraries(gtest_main INTERFACE GTest::gtest_main)
endif()

# A test program: the test flags and, in the Windows builds, the test programs' precompiled headers
# (cmake/Precompiled.cmake); like every target, it compiles as one unit.
function(setup_test_program target)
  setup_test_flags(${ARGV})
  if(TARGET setup_precompiled_tests)
    target_precompile_headers(${target} REUSE_FROM setup_precompiled_tests)
  endif()
  if(WIN32)
    target_link_options(${target} PRIVATE -s)   # no symbol table: two thirds of each file
  endif()
endfunction()
