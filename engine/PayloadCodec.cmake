# The sources of the decoder and CRC-32, listed once: for the payload_codec library
# (engine/CMakeLists.txt), for the packer and the stand-in maker, whose own projects a cross build
# makes for the build machine (tools/ypack, tools/standin), and for the fuzz targets, which compile
# them in to instrument them.
set(SETUP_PAYLOAD_CODEC_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/PayloadDecoder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Crc32.cpp
)
