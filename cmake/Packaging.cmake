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
