# Cross compiling for Windows with mingw-w64. SETUP_MINGW_TRIPLET names the target,
# x86_64-w64-mingw32 or i686-w64-mingw32: the presets set it, and a configure of its own (the
# reproducibility check) passes it with -D beside this file.
set(SETUP_MINGW_TRIPLET "" CACHE STRING "mingw-w64 target: x86_64-w64-mingw32 or i686-w64-mingw32")
if(NOT SETUP_MINGW_TRIPLET MATCHES "^(x86_64|i686)-w64-mingw32$")
  message(FATAL_ERROR "SETUP_MINGW_TRIPLET is '${SETUP_MINGW_TRIPLET}'; configure with a preset "
                      "(win64, win32) or -DSETUP_MINGW_TRIPLET=x86_64-w64-mingw32|i686-w64-mingw32")
endif()
# The compiler checks configure projects of their own, which read this file again.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES SETUP_MINGW_TRIPLET)

set(CMAKE_SYSTEM_NAME Windows)
string(REGEX REPLACE "-.*" "" CMAKE_SYSTEM_PROCESSOR "${SETUP_MINGW_TRIPLET}")
set(CMAKE_C_COMPILER ${SETUP_MINGW_TRIPLET}-gcc-posix)   # posix threads: std::mutex for GoogleTest
set(CMAKE_CXX_COMPILER ${SETUP_MINGW_TRIPLET}-g++-posix)
# The shipped executables link the runtime of the win32 thread model instead (cmake/Packaging.cmake).
set(SETUP_WIN32_THREADS_CXX ${SETUP_MINGW_TRIPLET}-g++-win32)
set(CMAKE_RC_COMPILER ${SETUP_MINGW_TRIPLET}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${SETUP_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
