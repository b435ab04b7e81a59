# Registering tests: every test program goes through setup_add_test, which in a cross build runs
# it under Wine (the runner and its fixtures: cmake/WineFixtures.cmake). GoogleTest programs are
# made and registered by setup_add_gtest.

enable_testing()

# Windows test programs run under Wine where the preset asks for it (SETUP_WINE_TESTS); a cross
# build without it builds its tests but does not register them.
option(SETUP_WINE_TESTS "Run the Windows tests of a cross build under Wine" OFF)
if(NOT CMAKE_CROSSCOMPILING OR SETUP_WINE_TESTS)
  set(SETUP_CAN_RUN_TESTS ON)
else()
  set(SETUP_CAN_RUN_TESTS OFF)
endif()
# The native tests make their scratch folders on the RAM disk where the machine has one: the
# engine's tests flush every file they write, which on the real disk was half the crash-point
# enumeration's wall time and a third of its CPU time, and proves nothing there (what a flush
# keeps through a power cut is the model's, tests/engine/PowerCutDisk.h).
set(SETUP_NATIVE_TEST_ENVIRONMENT)
if(NOT CMAKE_CROSSCOMPILING AND IS_DIRECTORY /dev/shm)
  execute_process(COMMAND test -w /dev/shm RESULT_VARIABLE shm_unwritable)
  if(shm_unwritable EQUAL 0)
    set(SETUP_NATIVE_TEST_ENVIRONMENT TMPDIR=/dev/shm)
  endif()
endif()
# The 32-bit Windows build: its test programs run with their 32-bit half emulated (qemu-i386).
if(CMAKE_CROSSCOMPILING AND CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(SETUP_EMULATED_TESTS ON)
else()
  set(SETUP_EMULATED_TESTS OFF)
endif()

# setup_add_test(<name> COMMAND <program> [<arg>...] [LABELS ...] [ENVIRONMENT ...]
#     [PROPERTIES <property> <value>...]
#     [PREFIX <prefix>] [HOOK <script> [<arg>...]] [LOCALE <locale>] [DPI <dpi>] [DESKTOP <desktop>,<W>x<H>]
#     [SCRIPT] [VARIANT])
# The one way a test program is registered. Natively it runs as it is; in a cross build it runs
# under Wine through scripts/wine-run.sh, on an X display of its own, and the other options say
# how (a native run has no prefix, hook, locale, density or desktop to set):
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
#   wine-run.sh, which is what applies HOOK, LOCALE, DPI and DESKTOP: naming one is an error.
# VARIANT: a program registered already, run again in another environment (a screen size, a
#   density, a code page). The 32-bit Windows build leaves it out: what it varies takes the same
#   code on either architecture, and a run there, emulated, costs several times what it does on
#   x86_64, where every variant runs.
function(setup_add_test name)
  cmake_parse_arguments(T "SCRIPT;VARIANT" "PREFIX;LOCALE;DPI;DESKTOP" "COMMAND;HOOK;LABELS;ENVIRONMENT;PROPERTIES" ${ARGN})
  if(T_SCRIPT)
    foreach(option HOOK LOCALE DPI DESKTOP)
      if(T_${option})
        message(FATAL_ERROR "setup_add_test(${name}): a SCRIPT test takes no ${option}")
      endif()
    endforeach()
  endif()
  if(NOT SETUP_CAN_RUN_TESTS OR (T_VARIANT AND SETUP_EMULATED_TESTS))
    return()
  endif()
  set(run)
  set(environment ${T_ENVIRONMENT})
  set(properties ${T_PROPERTIES})
  if(CMAKE_CROSSCOMPILING)
    if(T_PREFIX)
      list(PREPEND properties RESOURCE_LOCK wineprefix-${T_PREFIX})
    endif()
    if(NOT T_SCRIPT)
      if(T_PREFIX)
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
    endif()
    list(PREPEND environment ${SETUP_WINE_ENVIRONMENT})
  else()
    list(PREPEND environment ${SETUP_NATIVE_TEST_ENVIRONMENT})
  endif()
  add_test(NAME ${name} COMMAND ${run} ${T_COMMAND})
  set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}" ${properties})
  if(CMAKE_CROSSCOMPILING)
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED "${SETUP_WINE_FIXTURES}")
  endif()
  if(environment)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${environment}")
  endif()
endfunction()

# setup_add_gtest(<name> SOURCES ... [LIBS ...] [LABELS ...] [PREFIX <prefix>] [DESKTOP <desktop>]
#                 [HOOK <script> [<arg>...]] [WINDOWS_ONLY] [NATIVE_ONLY] [SPEED])
# One GoogleTest program, registered as one ctest entry that runs all of its cases
# (setup_add_test, with its PREFIX, DESKTOP and HOOK).
function(setup_add_gtest name)
  cmake_parse_arguments(T "WINDOWS_ONLY;NATIVE_ONLY;SPEED" "PREFIX;DESKTOP" "SOURCES;LIBS;LABELS;HOOK" ${ARGN})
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
  setup_add_test(${name} PREFIX ${T_PREFIX} DESKTOP ${T_DESKTOP} HOOK ${T_HOOK} LABELS ${T_LABELS}
                 COMMAND $<TARGET_FILE:${name}> --gtest_brief=1)
endfunction()
