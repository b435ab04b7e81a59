# The packer's sources but its command line, listed once: for ypack_core, for the packer's and
# the stand-in maker's own projects that a cross build makes for the build machine, and for the
# round-trip fuzz target, which compiles them in to instrument them. The decoder and CRC-32 are
# engine/PayloadCodec.cmake.
set(SETUP_PACKER_SOURCES ${CMAKE_CURRENT_LIST_DIR}/Packer.cpp)
