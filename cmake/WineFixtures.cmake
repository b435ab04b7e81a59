# What the Windows tests run on under Wine: the runner every one goes through
# (scripts/wine-run.sh) and the fixture tests that make what the Windows builds share. Tests are
# registered by cmake/TestRegistration.cmake.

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
  # The build reaches the shared template through a link of that name in its own folder, made
  # again when it leads elsewhere (a build folder copied from another checkout brings that one's).
  # CREATE_LINK replaces a file there but fails on a folder, so whatever is there goes first.
  set(template_link ${CMAKE_BINARY_DIR}/wineprefix-template)
  set(template_target "")
  if(IS_SYMLINK ${template_link})
    file(READ_SYMLINK ${template_link} template_target)
  endif()
  if(NOT "${template_target}" STREQUAL "${template}")
    file(REMOVE_RECURSE ${template_link})
    file(CREATE_LINK ${template} ${template_link} SYMBOLIC)
  endif()
  add_test(NAME wineprefix_template COMMAND ${PROJECT_SOURCE_DIR}/scripts/wineprefix.sh make ${template})
  add_test(NAME wineprefix_template_unchanged
           COMMAND ${PROJECT_SOURCE_DIR}/scripts/wineprefix.sh check ${template})
  set_tests_properties(wineprefix_template PROPERTIES
    FIXTURES_SETUP wineprefix_template FIXTURES_REQUIRED wine32 ENVIRONMENT ${wine32} LABELS wine)
  set_tests_properties(wineprefix_template_unchanged PROPERTIES FIXTURES_CLEANUP wineprefix_template LABELS wine)
endif()
