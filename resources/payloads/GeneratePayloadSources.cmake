# Makes the sources that carry the payloads into a program (run with cmake -P):
#   StandInRecords.h      the update set as resources/payloads/manifest.txt lists it, the stand-ins'
#                         names and sizes, and whether the stand-ins are the ones embedded: for
#                         the stand-in maker and the tests only (tools/standin)
#   PayloadDigests.h      every payload embedded: resource name, target file, decoded size, CRC-32
#   payloads.rc           Windows: the containers as RT_RCDATA resources named after the payload
#   EmbeddedPayloads.cpp  elsewhere: the containers' bytes and FindEmbeddedPayload
# Variables: WHAT, OUT_DIR, UPDATE_SET (resources/payloads/manifest.txt) and
# - for WHAT=standins (StandInRecords.h alone, which needs no container, so that the stand-in
#   maker builds before the containers it makes): STAND_INS (ON when the containers embedded are
#   the stand-ins);
# - for WHAT=payloads (the rest): MANIFEST (the payloads embedded, with their CRC-32s: the one
#   make_standins wrote, or PackGameData.cmake), CONTAINER_DIR (holds NAME.yp).
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/PayloadManifest.cmake)

# The table rows of a manifest read by setup_read_payload_manifest under prefix, with the CRC-32s
# when it has them.
function(payload_records prefix out)
  set(rows "")
  foreach(name file size crc IN ZIP_LISTS ${prefix}_NAMES ${prefix}_FILES ${prefix}_SIZES ${prefix}_CRCS)
    if(DEFINED ${prefix}_CRCS)
      string(APPEND rows "    {\"${name}\", \"${file}\", ${size}u, ${crc}u},\n")
    else()
      string(APPEND rows "    {\"${name}\", \"${file}\", ${size}u},\n")
    endif()
  endforeach()
  set(${out} "${rows}" PARENT_SCOPE)
endfunction()

# Written only when changed, so that an unchanged payload rebuilds nothing.
function(write_if_changed path content)
  file(WRITE ${path}.new "${content}")
  file(COPY_FILE ${path}.new ${path} ONLY_IF_DIFFERENT)
  file(REMOVE ${path}.new)
endfunction()

setup_read_payload_manifest(${UPDATE_SET} update_set)

if(WHAT STREQUAL "standins")
  payload_records(update_set standin_records)
  if(STAND_INS)
    set(stand_ins true)
  else()
    set(stand_ins false)
  endif()
  write_if_changed(${OUT_DIR}/standin/StandInRecords.h
"// Made by the build from ${UPDATE_SET}: do not edit.
#pragma once

#include \"RecordedPayload.h\"

namespace setup::standin {

// The update set, in the order of installation, and the stand-ins tools/standin makes of it:
// names and files the same as engine::kRecordedPayloads, sizes the same unless the build was
// given the real game data.
inline constexpr engine::ListedPayload kStandIns[] = {
${standin_records}};

// True when the embedded payloads are the stand-ins of tools/standin, not the real game data.
inline constexpr bool kStandInPayloads = ${stand_ins};

}  // namespace setup::standin
")
  return()
elseif(NOT WHAT STREQUAL "payloads")
  message(FATAL_ERROR "WHAT must be standins or payloads, not \"${WHAT}\"")
endif()

setup_read_payload_manifest(${MANIFEST} embedded DIGESTS)
payload_records(embedded records)
# A maker or packer of another manifest's payloads (a stale copy) must not pass for this one's.
if(NOT embedded_NAMES STREQUAL update_set_NAMES OR NOT embedded_FILES STREQUAL update_set_FILES)
  message(FATAL_ERROR "${MANIFEST} lists ${embedded_NAMES} (${embedded_FILES}); the update set, "
                      "${UPDATE_SET}, is ${update_set_NAMES} (${update_set_FILES})")
endif()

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
