# Flags shared by every target of the project.

add_compile_options(
  -Wall -Wextra -Wpedantic
  -Wshadow -Wconversion -Wno-sign-conversion   # narrowing of byte and size arithmetic must be explicit
  -Werror                                      # a warning in our code fails the build the day it comes
  -finput-charset=UTF-8                        # sources hold Japanese texts in UTF-8
)
# Third-party headers (GoogleTest's, Google Benchmark's) are included as system headers, whose
# warnings the compiler keeps to itself; the framework's own sources, compiled in the cross builds,
# take -Wno-error (cmake/GoogleTest.cmake).

if(WIN32)
  add_compile_definitions(
    WIN32_LEAN_AND_MEAN
    NOMINMAX
    _WIN32_WINNT=0x0601                        # Windows 7 API level; newer calls are looked up at run time
    WINVER=0x0601
  )
  # Every executable, SETUP.exe and the tests alike, must run without any DLL of the toolchain:
  # the C++ runtime and libgcc go inside it.
  add_link_options(-static -static-libgcc -static-libstdc++)
endif()

# setup_without_intrinsics(<target>): the target compiles without the x86 intrinsic headers, which
# winnt.h includes on x86_64 and which are three quarters of the parse of windows.h. For code that
# uses none (one that did would fail to compile, not pass): the file-by-file check and the test
# code. GCC's x86intrin.h skips itself when its guard is defined. The program keeps its headers.
function(setup_without_intrinsics target)
  if(WIN32)
    target_compile_definitions(${target} PRIVATE _X86INTRIN_H_INCLUDED)
  endif()
endfunction()

if(SETUP_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  # -O1, as the sanitizers advise, and line tables for their reports: g++ compiled a test file
  # with them in half the time of -O2 -g.
  add_compile_options(-O1 -g1)
  add_link_options(-fsanitize=address,undefined)
  # Index checks in std::array and std::vector: ASan sees no read past a constant table such as
  # the match lengths (an inline variable gets no red zone), the library's check does.
  add_compile_definitions(_GLIBCXX_ASSERTIONS)
endif()

# Every target is compiled as one unit: its files parsed the same standard headers (and windows.h
# with every x86 intrinsic header, which winnt.h includes) again each, which was most of their
# compile time. The program is smaller for it, too: 9 KiB less beside the payloads, on both
# architectures, the compiler seeing each library whole.
set(CMAKE_UNITY_BUILD ON)
set(CMAKE_UNITY_BUILD_BATCH_SIZE 0)
