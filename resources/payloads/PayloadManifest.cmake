# The one reader of a payload manifest, for the configure here and for the scripts the build runs
# with cmake -P. A manifest lists payloads in the order of installation, one a line, in one of two
# kinds:
#   NAME FILE SIZE         the update set, resources/payloads/manifest.txt
#                          ("GRA3 mg_gra3.mbl 14354")
#   NAME FILE SIZE CRC32   DIGESTS: what a build embeds, in a manifest the build writes
#                          ("GRA3 mg_gra3.mbl 14354 0x097f38d1")
# NAME is the resource name (a letter or "_" first: windres takes a name of digits for a number),
# FILE the target file in the game folder, SIZE the decoded size in bytes (at most 16,777,215,
# what a container's header holds; in the update set the real file's, which its stand-in takes),
# CRC32 the CRC-32 of the decoded bytes as "0x" and eight hex digits: a build's, of the stand-ins
# it made or the game files it packed, never written by hand. Blank lines and lines that begin
# with "#" are skipped. Any other line that does not match, a name or file given twice (Windows
# compares both without regard to case), or no payload at all stops the configure (or the script)
# with the file, the line number and what is wrong.
#
# setup_read_payload_manifest(<path> <prefix> [DIGESTS]) sets <prefix>_NAMES, <prefix>_FILES,
# <prefix>_SIZES and, with DIGESTS, <prefix>_CRCS in the caller's scope, lists in the manifest's
# order.

function(setup_read_payload_manifest path prefix)
  cmake_parse_arguments(PARSE_ARGV 2 read "DIGESTS" "" "")
  if(NOT EXISTS "${path}")
    message(FATAL_ERROR "payload manifest ${path} is missing")
  endif()
  set(pattern "^([A-Za-z_][A-Za-z0-9_]*)[ \t]+([A-Za-z0-9_.-]+)[ \t]+([0-9]+)")
  if(read_DIGESTS)
    string(REPEAT "[0-9a-fA-F]" 8 hex8)
    string(APPEND pattern "[ \t]+(0x${hex8})")
    set(expected "expected NAME FILE DECODED_SIZE CRC32, as \"GRA3 mg_gra3.mbl 14354 0x097f38d1\"")
  else()
    set(expected "expected NAME FILE DECODED_SIZE, as \"GRA3 mg_gra3.mbl 14354\" (no CRC-32)")
  endif()
  string(APPEND pattern "[ \t\r]*$")

  # file(STRINGS) keeps blank lines as empty entries, so the count is the line number.
  file(STRINGS "${path}" lines)
  set(names "")
  set(files "")
  set(sizes "")
  set(crcs "")
  set(seen_names "")
  set(seen_files "")
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    if(line MATCHES "^[ \t\r]*$" OR line MATCHES "^#")
      continue()
    endif()
    set(where "${path}:${number}")
    if(NOT line MATCHES "${pattern}")
      message(FATAL_ERROR "${where}: cannot read \"${line}\": ${expected}")
    endif()
    set(name ${CMAKE_MATCH_1})
    set(target_file ${CMAKE_MATCH_2})
    set(size ${CMAKE_MATCH_3})
    set(crc ${CMAKE_MATCH_4})
    string(LENGTH "${size}" digits)
    if(digits GREATER 8 OR size GREATER 16777215)
      message(FATAL_ERROR "${where}: ${name} has ${size} bytes; a payload holds at most 16777215")
    endif()
    string(TOUPPER "${name}" upper_name)
    string(TOUPPER "${target_file}" upper_file)
    if(upper_name IN_LIST seen_names)
      message(FATAL_ERROR "${where}: payload ${name} is listed twice")
    endif()
    if(upper_file IN_LIST seen_files)
      message(FATAL_ERROR "${where}: target file ${target_file} is listed twice")
    endif()
    list(APPEND seen_names ${upper_name})
    list(APPEND seen_files ${upper_file})
    list(APPEND names ${name})
    list(APPEND files ${target_file})
    list(APPEND sizes ${size})
    list(APPEND crcs ${crc})
  endforeach()
  if(names STREQUAL "")
    message(FATAL_ERROR "${path} lists no payload: ${expected}")
  endif()

  set(${prefix}_NAMES ${names} PARENT_SCOPE)
  set(${prefix}_FILES ${files} PARENT_SCOPE)
  set(${prefix}_SIZES ${sizes} PARENT_SCOPE)
  if(read_DIGESTS)
    set(${prefix}_CRCS ${crcs} PARENT_SCOPE)
  endif()
endfunction()
