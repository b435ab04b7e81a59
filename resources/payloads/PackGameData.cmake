# Packs the real game files for a build with SETUP_GAME_DATA (run with cmake -P):
# for every payload of the update set, packs GAME_DATA/<target file> into OUT_DIR/<NAME>.yp
# with YPACK and writes OUT_DIR/manifest.txt with the real files' sizes and CRC-32s.
# Variables: YPACK, GAME_DATA, UPDATE_SET (resources/payloads/manifest.txt), OUT_DIR.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/PayloadManifest.cmake)

setup_read_payload_manifest(${UPDATE_SET} update_set)
set(manifest "# Packed from ${GAME_DATA} by the build.\n")
foreach(name file IN ZIP_LISTS update_set_NAMES update_set_FILES)
  if(NOT EXISTS ${GAME_DATA}/${file})
    message(FATAL_ERROR "SETUP_GAME_DATA: ${GAME_DATA}/${file} is missing")
  endif()
  execute_process(COMMAND ${YPACK} pack ${GAME_DATA}/${file} ${OUT_DIR}/${name}.yp RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "ypack could not pack ${GAME_DATA}/${file}")
  endif()
  # "PATH DECODED_SIZE CRC32", after ypack has decoded the container again and checked it.
  execute_process(COMMAND ${YPACK} info ${OUT_DIR}/${name}.yp OUTPUT_VARIABLE info RESULT_VARIABLE failed)
  if(failed OR NOT info MATCHES " ([0-9]+) (0x[0-9a-f]+)")
    message(FATAL_ERROR "ypack could not check ${OUT_DIR}/${name}.yp")
  endif()
  string(APPEND manifest "${name} ${file} ${CMAKE_MATCH_1} ${CMAKE_MATCH_2}\n")
endforeach()
file(WRITE ${OUT_DIR}/manifest.txt "${manifest}")
