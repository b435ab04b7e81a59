# Precompiled headers of the Windows builds: windows.h (with every x86 intrinsic header, which
# winnt.h includes) and the standard headers were most of the compile of a unit of ours. Each
# Windows build parses them once for the program's code and once for the test programs; the code
# is the same as without. The native builds do without: their headers are light, and making the
# precompiled header cost more than it saved.
#
# A precompiled header serves only code compiled with the flags it was made with, so there are two
# donors, whose headers the other targets reuse:
#   setup_precompiled_program  the build's own flags: the program's libraries and executables
#   setup_precompiled_tests    the test programs' flags (setup_test_flags) and GoogleTest

# setup_precompiled(<target>...): the program's headers for these targets (none natively).
function(setup_precompiled)
  if(WIN32)
    foreach(target ${ARGN})
      target_precompile_headers(${target} REUSE_FROM setup_precompiled_program)
    endforeach()
  endif()
endfunction()

if(NOT WIN32)
  return()
endif()

# A precompiled header made with other flags than the file's is skipped, silently but for this.
add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Winvalid-pch>)

set(headers <array> <cstddef> <cstdint> <functional> <memory> <optional> <span> <string>
            <string_view> <utility> <vector> <windows.h>)
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/precompiled/empty.cpp CONTENT "")

add_library(setup_precompiled_program OBJECT ${CMAKE_BINARY_DIR}/precompiled/empty.cpp)
target_precompile_headers(setup_precompiled_program PRIVATE ${headers})

add_library(setup_precompiled_tests OBJECT ${CMAKE_BINARY_DIR}/precompiled/empty.cpp)
setup_test_flags(setup_precompiled_tests)
target_link_libraries(setup_precompiled_tests PRIVATE gtest_main)
target_precompile_headers(setup_precompiled_tests PRIVATE ${headers} <gtest/gtest.h>)
