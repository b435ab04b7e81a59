# Compile settings of the Windows builds, whose libraries make up the shipped SETUP.exe, and the
# runtime it links. The program around the payloads is to stay within the size limit the
# packaging checks enforce (tests/packaging); the link side of this (the runtime, dropping unused
# sections, stripping, hardening flags, no time stamp) is the INTERFACE of setup_packaging in
# resources/packaging, which every shipped executable links.
if(NOT WIN32)
  return()
endif()

add_compile_options(
  # Optimise for size: SETUP.exe without its payloads was a quarter smaller than with -O3.
  $<$<CONFIG:Release>:-Os>
  # No clones of functions with their arguments rearranged: every object made its own clones of
  # the same std::string members, which the link cannot fold into one (3,584 bytes on x86_64).
  $<$<CONFIG:Release>:-fno-ipa-sra>
  # One section per function, so that --gc-sections can drop what nothing calls. Not
  # -fdata-sections: with it mingw's GCC puts zero-filled arrays into .data sections, which
  # take their full size in the file (the decoder's buffers alone are 80 KiB).
  -ffunction-sections
)

# The runtime of the shipped executables. The compilers of these presets use the posix thread
# model, which GoogleTest and the window tests need (std::mutex and std::thread exist only there
# in GCC 12). Its runtime brings winpthread (23 KiB on x86_64, 26 KiB on i686) into the
# one-threaded SETUP.exe: the guard of function statics and the exception globals lock through
# it. The win32 thread model's runtime of the same GCC locks through Windows instead. The two
# sets of headers differ only in thread facilities, which the program's code does not use, so
# one compile of the libraries serves the tests and SETUP.exe: the shipped executables link that
# runtime (setup_shipped_runtime in resources/packaging puts its folder first, with -B) and no
# winpthread (-no-pthread), so that a use of a thread facility in shipped code fails the link
# instead of bringing winpthread back.
execute_process(
  COMMAND ${SETUP_WIN32_THREADS_CXX} -print-libgcc-file-name
  OUTPUT_VARIABLE win32_threads_libgcc OUTPUT_STRIP_TRAILING_WHITESPACE
  RESULT_VARIABLE win32_threads_missing)
if(win32_threads_missing OR NOT EXISTS "${win32_threads_libgcc}")
  message(FATAL_ERROR "'${SETUP_WIN32_THREADS_CXX}' is missing: run scripts/bootstrap.sh "
                      "(the win32 thread model compilers of g++-mingw-w64)")
endif()
get_filename_component(SETUP_SHIPPED_RUNTIME_DIR "${win32_threads_libgcc}" DIRECTORY)
