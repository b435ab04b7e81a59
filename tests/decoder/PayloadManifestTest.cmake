# The manifest reader (resources/payloads/PayloadManifest.cmake): the update set's manifest, the
# stand-ins' the build wrote from it (the same payloads, with their CRC-32s) and messy but sound
# ones of both kinds are read in full; each malformed one stops with a message that names the
# file, the line and the fault. Run with cmake -P; the reader runs in a child cmake each time, as
# its stop ends the process that meets it.
#   cmake -DREADER=<PayloadManifest.cmake> -DUPDATE_SET=<manifest.txt> -DSTANDINS=<the build's>
#         -DWORK=<scratch folder> -P PayloadManifestTest.cmake
cmake_minimum_required(VERSION 3.25)

if(DEFINED READ)
  # The child: read one manifest and print what was read.
  include(${READER})
  if(KIND STREQUAL "digests")
    setup_read_payload_manifest(${READ} got DIGESTS)
    message("${got_NAMES}|${got_FILES}|${got_SIZES}|${got_CRCS}")
  else()
    setup_read_payload_manifest(${READ} got)
    message("${got_NAMES}|${got_FILES}|${got_SIZES}")
  endif()
  return()
endif()

set(failures 0)

# Reads the manifest at path as kind ("set", the update set, or "digests"); sets result (the
# child's status), and out (what it printed, on one line, its spaces and line breaks each made one
# space).
function(read_file kind path)
  execute_process(COMMAND ${CMAKE_COMMAND} -DREADER=${READER} -DREAD=${path} -DKIND=${kind}
                          -P ${CMAKE_CURRENT_LIST_FILE}
                  RESULT_VARIABLE status OUTPUT_VARIABLE printed ERROR_VARIABLE printed)
  string(REGEX REPLACE "[ \t\r\n]+" " " printed "${printed}")
  string(STRIP "${printed}" printed)
  set(result ${status} PARENT_SCOPE)
  set(out "${printed}" PARENT_SCOPE)
endfunction()

# The same for a manifest of this text.
function(read_manifest kind text)
  file(WRITE ${WORK}/manifest.txt "${text}")
  read_file(${kind} ${WORK}/manifest.txt)
  set(result ${result} PARENT_SCOPE)
  set(out "${out}" PARENT_SCOPE)
endfunction()

function(fail what)
  message(SEND_ERROR "${what}")
  math(EXPR n "${failures} + 1")
  set(failures ${n} PARENT_SCOPE)
endfunction()

file(MAKE_DIRECTORY ${WORK})

# The update set, whatever payloads it lists (the generated tables are held against its lines by
# UpdateSet.IsTheManifestLineByLine), and the stand-ins' manifest: the same names, files and sizes.
read_file(set ${UPDATE_SET})
set(update_set "${out}")
if(NOT result EQUAL 0 OR NOT out MATCHES "^[A-Za-z_][A-Za-z0-9_;]*\\|[A-Za-z0-9_.;-]+\\|[0-9;]+$")
  fail("the update set ${UPDATE_SET}: status ${result}, read \"${out}\"")
endif()
read_file(digests ${STANDINS})
if(NOT result EQUAL 0 OR NOT out MATCHES "^(.*)\\|0x[0-9a-f;x]+$" OR NOT CMAKE_MATCH_1 STREQUAL update_set)
  fail("the stand-ins ${STANDINS}: status ${result}, read \"${out}\", expected \"${update_set}|<CRC-32s>\"")
endif()

# Blank lines, comments, tabs and Windows line ends, in both kinds.
read_manifest(set "# payloads\r\n\r\nGRA3\tmg_gra3.mbl 14354\r\n  \n# between\nDAT2 mg_data2.mbl\t533877 \n")
if(NOT result EQUAL 0 OR NOT out STREQUAL "GRA3;DAT2|mg_gra3.mbl;mg_data2.mbl|14354;533877")
  fail("the update set with blank lines, comments, tabs, CR LF: status ${result}, read \"${out}\"")
endif()
read_manifest(digests "# payloads\r\n\r\nGRA3\tmg_gra3.mbl 14354 0x097F38D1\r\n  \n# between\nDAT2 mg_data2.mbl\t533877 0x8bc435bc \n")
if(NOT result EQUAL 0 OR NOT out STREQUAL "GRA3;DAT2|mg_gra3.mbl;mg_data2.mbl|14354;533877|0x097F38D1;0x8bc435bc")
  fail("digests with blank lines, comments, tabs, CR LF: status ${result}, read \"${out}\"")
endif()

# Malformed ones: the kind, what is wrong, the text, and a fragment of the message.
set(good "GRA3 mg_gra3.mbl 14354\n")
set(good_digests "GRA3 mg_gra3.mbl 14354 0x097f38d1\n")
set(cases
  "digests|no CRC-32|${good_digests}DAT2 mg_data2.mbl 533877\n|manifest.txt:2: cannot read \"DAT2 mg_data2.mbl 533877\""
  "digests|short CRC-32|${good_digests}DAT2 mg_data2.mbl 533877 0x8bc435b\n|manifest.txt:2: cannot read"
  "digests|a field too many|DAT2 mg_data2.mbl 533877 0x8bc435bc 7\n|manifest.txt:1: cannot read"
  "set|a CRC-32 in the update set, where the build makes it|${good}DAT2 mg_data2.mbl 533877 0x8bc435bc\n|manifest.txt:2: cannot read"
  "set|size not a number|${good}DAT2 mg_data2.mbl 53k\n|manifest.txt:2: cannot read"
  "set|name of digits, a number to windres|# x\n3 mg_gra3.mbl 14354\n|manifest.txt:2: cannot read"
  "set|space in the file name|GRA3 mg gra3.mbl 14354\n|manifest.txt:1: cannot read"
  "set|larger than a container holds|${good}DAT2 mg_data2.mbl 16777216\n|manifest.txt:2: DAT2 has 16777216 bytes"
  "digests|larger than a container holds|${good_digests}DAT2 mg_data2.mbl 16777216 0x8bc435bc\n|manifest.txt:2: DAT2 has 16777216 bytes"
  "set|name twice|${good}GRA3 mg_data2.mbl 533877\n|manifest.txt:2: payload GRA3 is listed twice"
  "set|name twice, in another case: one resource to Windows|${good}gra3 mg_data2.mbl 533877\n|manifest.txt:2: payload gra3 is listed twice"
  "set|file twice|${good}DAT2 mg_gra3.mbl 533877\n|manifest.txt:2: target file mg_gra3.mbl is listed twice"
  "set|file twice, in another case: one file to Windows|${good}DAT2 MG_GRA3.MBL 533877\n|manifest.txt:2: target file MG_GRA3.MBL is listed twice"
  "set|no payload|# only a comment\n\n|manifest.txt lists no payload"
  "digests|no payload|\n|manifest.txt lists no payload"
)
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 kind)
  list(GET parts 1 what)
  list(GET parts 2 text)
  list(GET parts 3 says)
  read_manifest(${kind} "${text}")
  string(FIND "${out}" "${says}" at)
  if(result EQUAL 0 OR at EQUAL -1)
    fail("${kind}: ${what}: status ${result}, said \"${out}\"; expected a stop saying \"${says}\"")
  endif()
endforeach()

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} manifest case(s) failed")
endif()
