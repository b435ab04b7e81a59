# Makes the sources that carry the payloads into a program (run with cmake -P):
#   PayloadDigests.h      every payload's resource name, target file, decoded size and CRC-32
#   StandInRecords.h      the same of the stand-ins, and whether they are the ones embedded: for
#                         the stand-in maker and the tests only (tools/standin)
#   payloads.rc           Windows: the containers as RT_RCDATA resources named after the payload
#   EmbeddedPayloads.cpp  elsewhere: the containers' bytes and FindEmbeddedPayload
# Variables: WHAT, OUT_DIR and
# - for WHAT=standins (StandInRecords.h alone, which needs no container, so that the stand-in
#   maker builds before the containers it makes): STANDIN_MANIFEST (resources/payloads/
#   manifest.txt), STAND_INS (ON when the containers embedded are the stand-ins);
# - for WHAT=payloads (the rest): MANIFEST (the embedded payloads; manifest.txt unless the build
#   packed the game data), CONTAINER_DIR (holds NAME.yp).
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/PayloadManifest.cmake)

# The table rows of a manifest read by setup_read_payload_manifest under prefix.
function(payload_records prefix out)
  set(rows "")
  foreach(name file size crc IN ZIP_LISTS ${prefix}_NAMES ${prefix}_FILES ${prefix}_SIZES ${prefix}_CRCS)
    string(APPEND rows "    {\"${name}\", \"${file}\", ${size}u, ${crc}u},\n")
  endforeach()
  set(${out} "${rows}" PARENT_SCOPE)
endfunction()

# Written only when changed, so that an unchanged payload rebuilds nothing.
function(write_if_changed path content)
  file(WRITE ${path}.new "${content}")
  file(COPY_FILE ${path}.new ${path} ONLY_IF_DIFFERENT)
  file(REMOVE ${path}.new)
endfunction()

if(WHAT STREQUAL "standins")
  setup_read_payload_manifest(${STANDIN_MANIFEST} standin)
  payload_records(standin standin_records)
  if(STAND_INS)
    set(stand_ins true)
  else()
    set(stand_ins false)
  endif()
  write_if_changed(${OUT_DIR}/standin/StandInRecords.h
"// Made by the build from ${STANDIN_MANIFEST}: do not edit.
#pragma once

#include \"RecordedPayload.h\"

namespace setup::standin {

// The stand-ins of tools/standin as resources/payloads/manifest.txt lists them; the same as
// engine::kRecordedPayloads unless the build was given the real game data.
inline constexpr engine::RecordedPayload kStandIns[] = {
${standin_records}};

// True when the embedded payloads are the stand-ins of tools/standin, not the real game data.
inline constexpr bool kStandInPayloads = ${stand_ins};

}  // namespace setup::standin
")
  return()
elseif(NOT WHAT STREQUAL "payloads")
  message(FATAL_ERROR "WHAT must be standins or payloads, not \"${WHAT}\"")
endif()

setup_read_payload_manifest(${MANIFEST} embedded)
payload_records(embedded records)

set(rc "")
set(arrays "")
set(entries "")
set(stamp "")
foreach(name IN LISTS embedded_NAMES)
  set(container ${CONTAINER_DIR}/${name}.yp)
  if(NOT EXISTS ${container})
    message(FATAL_ERROR "payload container ${container} is missing")
  endif()

  # windres reads the file when the resource script is compiled; the hash in the comment makes a
  # changed container change the script, so the resource object is rebuilt.
  file(SHA256 ${container} hash)
  string(APPEND stamp "// ${name}.yp ${hash}\n")
  string(APPEND rc "${name} RCDATA \"${container}\"\n")

  file(READ ${container} hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f])"
         "\\1\n" hex "${hex}")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," hex "${hex}")
  string(APPEND arrays "alignas(16) const std::uint8_t k${name}[] = {\n${hex}\n};\n\n")
  string(APPEND entries "    {\"${name}\", k${name}, sizeof k${name}},\n")
endforeach()

write_if_changed(${OUT_DIR}/include/PayloadDigests.h
"// Made by the build from ${MANIFEST}: do not edit.
#pragma once

#include \"RecordedPayload.h\"

namespace setup::engine {

// In the order of installation: the update set (engine/Installer.h).
inline constexpr RecordedPayload kRecordedPayloads[] = {
${records}};

}  // namespace setup::engine
")

write_if_changed(${OUT_DIR}/payloads.rc
"// Made by the build from ${MANIFEST}: do not edit.
${stamp}
// Named, language-neutral raw-data resources.
LANGUAGE 0, 0
${rc}")

write_if_changed(${OUT_DIR}/EmbeddedPayloads.cpp
"// Made by the build from ${MANIFEST}: do not edit.
#include \"EmbeddedPayloads.h\"

#include <cstddef>

namespace setup::engine {
namespace {

${arrays}struct Entry {
    const char* name;
    const std::uint8_t* bytes;
    std::size_t size;
};

const Entry kEntries[] = {
${entries}};

}  // namespace

std::optional<std::span<const std::uint8_t>> FindEmbeddedPayload(const setup::AnsiString& name) {
    for (const Entry& e : kEntries) {
        if (name == e.name) return std::span<const std::uint8_t>(e.bytes, e.size);
    }
    return std::nullopt;
}

}  // namespace setup::engine
")
