# Test helpers. GoogleTest is built from Debian's sources so that the same framework serves the
# native build and the Windows cross builds. Windows test programs run under Wine through
# CMAKE_CROSSCOMPILING_EMULATOR (scripts/wine-run.sh, for i686 scripts/wine32-run.sh); a cross
# build without an emulator builds its tests but does not register them.

enable_testing()

set(SETUP_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources")
if(NOT TARGET gtest)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  add_subdirectory(${SETUP_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/_googletest EXCLUDE_FROM_ALL SYSTEM)
endif()

# True when test programs of this build can be run here.
if(NOT CMAKE_CROSSCOMPILING OR CMAKE_CROSSCOMPILING_EMULATOR)
  set(SETUP_CAN_RUN_TESTS ON)
else()
  set(SETUP_CAN_RUN_TESTS OFF)
endif()

set(SETUP_WINE_RUN ${PROJECT_SOURCE_DIR}/scripts/wine-run.sh)

# i686 under Wine: the 32-bit half of Wine is a private copy run by qemu (scripts/setup-wine32.sh).
# Test scripts call `wine`, `wineboot` and `winepath` by name, so ctest puts that copy's launchers
# first in PATH for every test; it sets the copy up first if needed.
set(SETUP_WINE32_DIR "" CACHE PATH "Private 32-bit Wine for the i686 tests (empty: none)")
if(SETUP_WINE32_DIR AND SETUP_CAN_RUN_TESTS AND CMAKE_CROSSCOMPILING)
  set(env_file ${CMAKE_BINARY_DIR}/wine32-env.cmake)
  file(WRITE ${env_file}
"execute_process(COMMAND ${PROJECT_SOURCE_DIR}/scripts/setup-wine32.sh ${SETUP_WINE32_DIR} RESULT_VARIABLE wine32_setup)
if(NOT wine32_setup EQUAL 0)
  message(FATAL_ERROR \"the 32-bit Wine in ${SETUP_WINE32_DIR} could not be set up\")
endif()
set(ENV{PATH} \"${SETUP_WINE32_DIR}/bin:\$ENV{PATH}\")
")
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY TEST_INCLUDE_FILES ${env_file})
endif()

# setup_add_gtest(<name> SOURCES ... [LIBS ...] [LABELS ...] [PREFIX <prefix>] [WINDOWS_ONLY] [NATIVE_ONLY])
# One test program, registered as one ctest entry that runs all of its cases.
# PREFIX: under Wine, run in a Wine prefix of its own, build/<preset>/prefix-<prefix>, for tests that
# change what every program of a prefix sees (registry keys, drives) and for tests that open
# windows, whose Wine desktop must not be another test's; tests sharing a PREFIX never run at the
# same time. Every Windows test runs on an X display of its own (scripts/wine-run.sh).
function(setup_add_gtest name)
  cmake_parse_arguments(T "WINDOWS_ONLY;NATIVE_ONLY" "PREFIX" "SOURCES;LIBS;LABELS" ${ARGN})
  if(T_WINDOWS_ONLY AND NOT WIN32)
    return()
  endif()
  if(T_NATIVE_ONLY AND WIN32)
    return()
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} gmock gtest_main)
  if(NOT SETUP_CAN_RUN_TESTS)
    return()
  endif()
  if(T_PREFIX AND CMAKE_CROSSCOMPILING)
    add_test(NAME ${name}
             COMMAND ${SETUP_WINE_RUN} --prefix=${CMAKE_BINARY_DIR}/prefix-${T_PREFIX}
                     $<TARGET_FILE:${name}> --gtest_brief=1)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK "wineprefix-${T_PREFIX}")
  else()
    add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
  endif()
  set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
endfunction()
