# Test helpers. GoogleTest is Debian's: its prebuilt libraries in the native builds, and built
# from its sources (the same version) in the Windows cross builds. Windows test programs run under
# Wine through scripts/wine-run.sh (setup_add_windows_test below).

enable_testing()

# Test code is compiled at -O1: half the time of -O2 for a GoogleTest file natively, and, unlike
# -O0, it runs the reference decoder and the fault tables about as fast as -O2 does; the code under
# test keeps its own flags. Under the sanitizers at -O0 (their checks cost -O1 as much compile time
# again, and unoptimised code keeps every access they check), but for the programs marked SPEED,
# which decode whole payloads and would take several times as long to run.
function(setup_test_flags target)
  cmake_parse_arguments(T "SPEED" "" "" ${ARGN})
  if(SETUP_SANITIZE AND NOT T_SPEED)
    target_compile_options(${target} PRIVATE -O0)
  else()
    target_compile_options(${target} PRIVATE -O1)
  endif()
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

# Windows test programs run under Wine where the preset asks for it (SETUP_WINE_TESTS); a cross
# build without it builds its tests but does not register them.
option(SETUP_WINE_TESTS "Run the Windows tests of a cross build under Wine" OFF)
if(NOT CMAKE_CROSSCOMPILING OR SETUP_WINE_TESTS)
  set(SETUP_CAN_RUN_TESTS ON)
else()
  set(SETUP_CAN_RUN_TESTS OFF)
endif()

set(SETUP_WINE_RUN ${PROJECT_SOURCE_DIR}/scripts/wine-run.sh)

# What the Windows builds share under Wine (SETUP_WINE_DIR, the folder build/wine for both presets):
#   wine32/               the 32-bit half of Wine, a private copy run by qemu (scripts/setup-wine32.sh),
#                         made by the fixture test wine32
#   wineprefix-template/  the template prefix, with both halves, made by the fixture test
#                         wineprefix_template; each build reaches it through a link of that name
#                         beside its own prefixes, of which every one is a copy of it
# The i686 tests run on the private Wine (SETUP_WINE32_DIR in their environment, read by
# scripts/wine-lib.sh); the x86_64 tests on the system's.
set(SETUP_WINE_DIR ${CMAKE_BINARY_DIR}/wine CACHE PATH "Wine shared by the Windows builds' tests")
set(SETUP_WINE_ENVIRONMENT "")
set(SETUP_WINE_FIXTURES wine32 wineprefix_template)
if(SETUP_CAN_RUN_TESTS AND CMAKE_CROSSCOMPILING)
  set(wine32 SETUP_WINE32_DIR=${SETUP_WINE_DIR}/wine32)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(SETUP_WINE_ENVIRONMENT ${wine32})
  endif()
  add_test(NAME wine32 COMMAND ${PROJECT_SOURCE_DIR}/scripts/setup-wine32.sh ${SETUP_WINE_DIR}/wine32)
  set_tests_properties(wine32 PROPERTIES FIXTURES_SETUP wine32 LABELS wine)

  # Made before the first Windows test, and checked after the last: no test may have written into a
  # file its prefix shares with the others.
  set(template ${SETUP_WINE_DIR}/wineprefix-template)
  file(MAKE_DIRECTORY ${SETUP_WINE_DIR})
  if(NOT IS_SYMLINK ${CMAKE_BINARY_DIR}/wineprefix-template)
    file(REMOVE_RECURSE ${CMAKE_BINARY_DIR}/wineprefix-template)   # a template of the build's own, as before
    file(CREATE_LINK ${template} ${CMAKE_BINARY_DIR}/wineprefix-template SYMBOLIC)
  endif()
  add_test(NAME wineprefix_template COMMAND ${PROJECT_SOURCE_DIR}/scripts/wineprefix.sh make ${template})
  add_test(NAME wineprefix_template_unchanged
           COMMAND ${PROJECT_SOURCE_DIR}/scripts/wineprefix.sh check ${template})
  set_tests_properties(wineprefix_template PROPERTIES
    FIXTURES_SETUP wineprefix_template FIXTURES_REQUIRED wine32 ENVIRONMENT ${wine32} LABELS wine)
  set_tests_properties(wineprefix_template_unchanged PROPERTIES FIXTURES_CLEANUP wineprefix_template LABELS wine)
endif()

# setup_add_windows_test(<name> COMMAND <program> [<arg>...]
#     [PREFIX <prefix>] [HOOK <script> [<arg>...]] [LOCALE <locale>] [DPI <dpi>]
#     [DESKTOP <desktop>,<W>x<H>] [LABELS ...] [ENVIRONMENT ...] [PROPERTIES <property> <value>...])
# The one way a Windows test is registered: <program> runs under Wine through scripts/wine-run.sh,
# on an X display of its own.
# PREFIX: in a Wine prefix of its own, build/<preset>/prefix-<prefix>, for tests that open windows
#   (whose Wine desktop must not be another test's) and tests that change what every program of a
#   prefix sees (registry keys, drives); tests sharing a PREFIX never run at the same time. Without
#   it the console programs share build/<preset>/wineprefix, with no display and one Wine server
#   kept up between them (wine-run.sh --console). Every prefix is a copy of the template (test
#   wineprefix_template), sharing its system files.
# HOOK: prepares the prefix (drives, settings), then runs the rest of its command line.
# LOCALE, DPI, DESKTOP: Wine's locale (default ja_JP.UTF-8), the prefix's screen density, and the
#   Wine desktop of that name and size that every program of the prefix runs in.
# SCRIPT: <program> is a script of the build machine that makes its display and the prefix
#   PREFIX itself and runs Wine there (the demo's test); it runs as it is, not through
#   wine-run.sh, and takes no HOOK, LOCALE, DPI or DESKTOP.
function(setup_add_windows_test name)
  cmake_parse_arguments(T "SCRIPT" "PREFIX;LOCALE;DPI;DESKTOP" "COMMAND;HOOK;LABELS;ENVIRONMENT;PROPERTIES" ${ARGN})
  if(NOT SETUP_CAN_RUN_TESTS)
    return()
  endif()
  if(T_SCRIPT)
    set(run)
  elseif(T_PREFIX)
    set(run ${SETUP_WINE_RUN} --prefix=${CMAKE_BINARY_DIR}/prefix-${T_PREFIX})
  else()
    set(run ${SETUP_WINE_RUN} --prefix=${CMAKE_BINARY_DIR}/wineprefix --console)
  endif()
  foreach(option LOCALE DPI DESKTOP)
    if(T_${option})
      string(TOLOWER ${option} flag)
      list(APPEND run --${flag}=${T_${option}})
    endif()
  endforeach()
  if(T_HOOK)
    list(APPEND run --hook ${T_HOOK} --)
  endif()
  add_test(NAME ${name} COMMAND ${run} ${T_COMMAND})
  set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}" FIXTURES_REQUIRED "${SETUP_WINE_FIXTURES}")
  set(environment ${SETUP_WINE_ENVIRONMENT} ${T_ENVIRONMENT})
  if(environment)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${environment}")
  endif()
  if(T_PREFIX)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK wineprefix-${T_PREFIX})
  endif()
  if(T_PROPERTIES)
    set_tests_properties(${name} PROPERTIES ${T_PROPERTIES})
  endif()
endfunction()

# setup_add_gtest(<name> SOURCES ... [LIBS ...] [LABELS ...] [PREFIX <prefix>] [DESKTOP <desktop>]
#                 [WINDOWS_ONLY] [NATIVE_ONLY] [SPEED])
# One test program, registered as one ctest entry that runs all of its cases; in a cross build
# through setup_add_windows_test (PREFIX and DESKTOP as there).
function(setup_add_gtest name)
  cmake_parse_arguments(T "WINDOWS_ONLY;NATIVE_ONLY;SPEED" "PREFIX;DESKTOP" "SOURCES;LIBS;LABELS" ${ARGN})
  if(T_WINDOWS_ONLY AND NOT WIN32)
    return()
  endif()
  if(T_NATIVE_ONLY AND WIN32)
    return()
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} gtest_main)
  if(T_SPEED)
    setup_test_program(${name} SPEED)
  else()
    setup_test_program(${name})
  endif()
  if(CMAKE_CROSSCOMPILING)
    setup_add_windows_test(${name} PREFIX ${T_PREFIX} DESKTOP ${T_DESKTOP} LABELS ${T_LABELS}
                           COMMAND $<TARGET_FILE:${name}> --gtest_brief=1)
  elseif(SETUP_CAN_RUN_TESTS)
    add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
    set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
  endif()
endfunction()
