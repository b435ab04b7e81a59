# Test helpers. GoogleTest is Debian's: its prebuilt libraries in the native builds, and built
# from its sources (the same version) in the Windows cross builds. Windows test programs run under Wine through
# scripts/wine-run.sh (setup_add_windows_test below); a cross build without an emulator
# (CMAKE_CROSSCOMPILING_EMULATOR, set by the win64 and win32 presets) builds its tests but does not
# register them.

enable_testing()

set(SETUP_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources")
if(CMAKE_CROSSCOMPILING)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  add_subdirectory(${SETUP_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/_googletest EXCLUDE_FROM_ALL SYSTEM)
else()
  # Compiling the framework took a minute of each native configuration (two under the sanitizers);
  # an uninstrumented framework does not hide a fault of the code under test from them.
  find_package(GTest CONFIG REQUIRED)
  add_library(gmock INTERFACE)
  target_link_libraries(gmock INTERFACE GTest::gmock)
  add_library(gtest_main INTERFACE)
  target_link_libraries(gtest_main INTERFACE GTest::gtest_main)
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

# setup_add_windows_test(<name> COMMAND <program> [<arg>...]
#     [PREFIX <prefix>] [SCRIPT <script> [<arg>...]] [LOCALE <locale>] [DPI <dpi>]
#     [DESKTOP <desktop>,<W>x<H>] [LABELS ...] [ENVIRONMENT ...] [PROPERTIES <property> <value>...])
# The one way a Windows test is registered: <program> runs under Wine (scripts/wine-run.sh) on an
# X display of its own.
# PREFIX: in a Wine prefix of its own, build/<preset>/prefix-<prefix>, for tests that open windows
#   (whose Wine desktop must not be another test's) and tests that change what every program of a
#   prefix sees (registry keys, drives); tests sharing a PREFIX never run at the same time. Without
#   it the console programs share build/<preset>/wineprefix. Every prefix is a copy of the build's
#   template (test wineprefix_template), sharing its system files.
# SCRIPT: prepares the prefix (drives, settings; it finds the prefix in SETUP_WINEPREFIX), then
#   runs the rest of its command line, the wine-run.sh command.
# LOCALE, DPI: Wine's locale (default ja_JP.UTF-8), the prefix's screen density.
# DESKTOP: in a Wine desktop of that name and size; explorer does not pass the exit code on, so the
#   verdict is read from GoogleTest's summary.
function(setup_add_windows_test name)
  cmake_parse_arguments(T "" "PREFIX;LOCALE;DPI;DESKTOP" "COMMAND;SCRIPT;LABELS;ENVIRONMENT;PROPERTIES" ${ARGN})
  if(NOT SETUP_CAN_RUN_TESTS)
    return()
  endif()
  if(T_PREFIX)
    set(prefix ${CMAKE_BINARY_DIR}/prefix-${T_PREFIX})
  else()
    set(prefix ${CMAKE_BINARY_DIR}/wineprefix)
  endif()
  set(run ${SETUP_WINE_RUN} --prefix=${prefix})
  if(T_LOCALE)
    list(APPEND run --locale=${T_LOCALE})
  endif()
  if(T_DPI)
    list(APPEND run --dpi=${T_DPI})
  endif()
  if(T_DESKTOP)
    list(APPEND run --desktop=${T_DESKTOP})
  endif()
  add_test(NAME ${name} COMMAND ${T_SCRIPT} ${run} ${T_COMMAND})
  set_tests_properties(${name} PROPERTIES
    LABELS "${T_LABELS}"
    ENVIRONMENT "SETUP_WINEPREFIX=${prefix}"
    FIXTURES_REQUIRED wineprefix_template)
  if(T_ENVIRONMENT)
    set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT ${T_ENVIRONMENT})
  endif()
  if(T_PREFIX)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK wineprefix-${T_PREFIX})
  endif()
  if(T_DESKTOP)
    set_tests_properties(${name} PROPERTIES
      PASS_REGULAR_EXPRESSION "\\[  PASSED  \\]"
      FAIL_REGULAR_EXPRESSION "\\[  FAILED  \\]")
  endif()
  if(T_PROPERTIES)
    set_tests_properties(${name} PROPERTIES ${T_PROPERTIES})
  endif()
endfunction()

# The template prefix every test prefix is copied from, made before the first Windows test, and
# checked after the last: no test may have written into a file its prefix shares with the others.
if(SETUP_CAN_RUN_TESTS AND CMAKE_CROSSCOMPILING)
  set(template ${CMAKE_BINARY_DIR}/wineprefix-template)
  add_test(NAME wineprefix_template
           COMMAND ${PROJECT_SOURCE_DIR}/scripts/own-display.sh
                   ${PROJECT_SOURCE_DIR}/scripts/wineprefix-template.sh make ${template})
  add_test(NAME wineprefix_template_unchanged
           COMMAND ${PROJECT_SOURCE_DIR}/scripts/wineprefix-template.sh check ${template})
  set_tests_properties(wineprefix_template PROPERTIES FIXTURES_SETUP wineprefix_template LABELS wine)
  set_tests_properties(wineprefix_template_unchanged PROPERTIES FIXTURES_CLEANUP wineprefix_template LABELS wine)
endif()

# setup_add_gtest(<name> SOURCES ... [LIBS ...] [LABELS ...] [PREFIX <prefix>] [WINDOWS_ONLY] [NATIVE_ONLY])
# One test program, registered as one ctest entry that runs all of its cases; in a cross build
# through setup_add_windows_test (PREFIX as there).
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
  if(CMAKE_CROSSCOMPILING)
    setup_add_windows_test(${name} PREFIX ${T_PREFIX} LABELS ${T_LABELS}
                           COMMAND $<TARGET_FILE:${name}> --gtest_brief=1)
  elseif(SETUP_CAN_RUN_TESTS)
    add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
    set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
  endif()
endfunction()
