# Compile settings of the Windows builds, whose libraries make up the shipped SETUP.exe. The
# program around the payloads is to stay within 256 KiB; the link side of this (dropping unused
# sections, stripping, hardening flags, no time stamp) is the INTERFACE of setup_packaging in
# resources/packaging, which every shipped executable links.
if(NOT WIN32)
  return()
endif()

add_compile_options(
  # Optimise for size: SETUP.exe without its payloads was a quarter smaller than with -O3.
  $<$<CONFIG:Release>:-Os>
  # One section per function, so that --gc-sections can drop what nothing calls. Not
  # -fdata-sections: with it mingw's GCC puts zero-filled arrays into .data sections, which
  # take their full size in the file (the decoder's buffers alone are 80 KiB).
  -ffunction-sections
)

# The runtime of the shipped executables. The compilers of these presets use the posix thread
# model, which GoogleTest and the window tests need (std::mutex, std::thread in GCC 12); its
# runtime pulls in winpthread (26 KiB) for the one-threaded SETUP.exe: the guard of function
# statics and the exception globals lock through it. The win32 thread model's runtime of the same
# GCC locks through Windows itself. Its headers differ from the posix ones only in what threads
# need, which the program's code does not use, so the libraries compiled for both serve SETUP.exe
# too: the shipped executables link that runtime (setup_packaging puts its folder first, with
# -B), without winpthread (-no-pthread), so that a use of a thread facility fails the link.
execute_process(
  COMMAND ${SETUP_WIN32_THREADS_CXX} -print-libgcc-file-name
  OUTPUT_VARIABLE win32_threads_libgcc OUTPUT_STRIP_TRAILING_WHITESPACE
  RESULT_VARIABLE win32_threads_missing)
if(win32_threads_missing OR NOT EXISTS "${win32_threads_libgcc}")
  message(FATAL_ERROR "'${SETUP_WIN32_THREADS_CXX}' is missing: run scripts/bootstrap.sh "
                      "(the win32 thread model compilers of g++-mingw-w64)")
endif()
get_filename_component(SETUP_SHIPPED_RUNTIME_DIR "${win32_threads_libgcc}" DIRECTORY)
