# The one reader of a payload manifest (manifest.txt, or the one a build with SETUP_GAME_DATA
# writes), for the configure here and for the scripts the build runs with cmake -P.
#
# A manifest lists the payloads in the order of installation, one a line:
#     NAME FILE DECODED_SIZE CRC32        e.g.  GRA3 mg_gra3.mbl 14354 0x097f38d1
# NAME is the resource name (a letter or "_" first: windres takes a name of digits for a number),
# FILE the target file in the game folder, DECODED_SIZE its size in bytes (at most 16,777,215,
# what a container's header holds), CRC32 the CRC-32 of its bytes as "0x" and eight hex digits.
# Blank lines and lines that begin with "#" are skipped. Any other line that does not match, a
# name or file given twice, or no payload at all stops the configure (or the script) with the
# file, the line number and what is wrong.
#
# setup_read_payload_manifest(<path> <prefix>) sets <prefix>_NAMES, <prefix>_FILES,
# <prefix>_SIZES and <prefix>_CRCS in the caller's scope, lists in the manifest's order.

function(setup_read_payload_manifest path prefix)
  if(NOT EXISTS "${path}")
    message(FATAL_ERROR "payload manifest ${path} is missing")
  endif()
  string(REPEAT "[0-9a-fA-F]" 8 hex8)
  set(pattern "^([A-Za-z_][A-Za-z0-9_]*)[ \t]+([A-Za-z0-9_.-]+)[ \t]+([0-9]+)[ \t]+(0x${hex8})[ \t\r]*$")
  set(expected "expected NAME FILE DECODED_SIZE CRC32, as \"GRA3 mg_gra3.mbl 14354 0x097f38d1\"")

  # file(STRINGS) keeps blank lines as empty entries, so the count is the line number.
  file(STRINGS "${path}" lines)
  set(names "")
  set(files "")
  set(sizes "")
  set(crcs "")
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
    if(name IN_LIST names)
      message(FATAL_ERROR "${where}: payload ${name} is listed twice")
    endif()
    if(target_file IN_LIST files)
      message(FATAL_ERROR "${where}: target file ${target_file} is listed twice")
    endif()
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
  set(${prefix}_CRCS ${crcs} PARENT_SCOPE)
endfunction()
