# The manifest reader (resources/payloads/PayloadManifest.cmake): the committed manifest and a
# messy but sound one are read in full; each malformed one stops with a message that names the
# file, the line and the fault. Run with cmake -P; the reader runs in a child cmake each time,
# as its stop ends the process that meets it.
#   cmake -DREADER=<PayloadManifest.cmake> -DMANIFEST=<manifest.txt> -DWORK=<scratch folder>
#         -P PayloadManifestTest.cmake
cmake_minimum_required(VERSION 3.25)

if(DEFINED READ)
  # The child: read one manifest and print what was read.
  include(${READER})
  setup_read_payload_manifest(${READ} got)
  message("${got_NAMES}|${got_FILES}|${got_SIZES}|${got_CRCS}")
  return()
endif()

set(failures 0)

# Reads the manifest text; sets result (the child's status), and out (what it printed, on one
# line, its spaces and line breaks each made one space).
function(read_manifest text)
  set(path ${WORK}/manifest.txt)
  file(WRITE ${path} "${text}")
  execute_process(COMMAND ${CMAKE_COMMAND} -DREADER=${READER} -DREAD=${path} -P ${CMAKE_CURRENT_LIST_FILE}
                  RESULT_VARIABLE status OUTPUT_VARIABLE printed ERROR_VARIABLE printed)
  string(REGEX REPLACE "[ \t\r\n]+" " " printed "${printed}")
  string(STRIP "${printed}" printed)
  set(result ${status} PARENT_SCOPE)
  set(out "${printed}" PARENT_SCOPE)
endfunction()

function(fail what)
  message(SEND_ERROR "${what}")
  math(EXPR n "${failures} + 1")
  set(failures ${n} PARENT_SCOPE)
endfunction()

file(MAKE_DIRECTORY ${WORK})

# Sound manifests: the committed one, and the same payloads with blank lines, comments, tabs and
# Windows line ends.
file(READ ${MANIFEST} committed)
read_manifest("${committed}")
if(NOT result EQUAL 0 OR NOT out MATCHES "^GRA3;DAT2\\|mg_gra3.mbl;mg_data2.mbl\\|[0-9]+;[0-9]+\\|0x[0-9a-f]+;0x[0-9a-f]+$")
  fail("the committed manifest: status ${result}, read \"${out}\"")
endif()
read_manifest("# payloads\r\n\r\nGRA3\tmg_gra3.mbl 14354 0x097F38D1\r\n  \n# between\nDAT2 mg_data2.mbl\t533877 0x8bc435bc \n")
if(NOT result EQUAL 0 OR NOT out STREQUAL "GRA3;DAT2|mg_gra3.mbl;mg_data2.mbl|14354;533877|0x097F38D1;0x8bc435bc")
  fail("blank lines, comments, tabs, CR LF: status ${result}, read \"${out}\"")
endif()

# Malformed ones: the line, and a fragment of the message.
set(good "GRA3 mg_gra3.mbl 14354 0x097f38d1\n")
set(cases
  "no CRC-32|${good}DAT2 mg_data2.mbl 533877\n|manifest.txt:2: cannot read \"DAT2 mg_data2.mbl 533877\""
  "short CRC-32|${good}DAT2 mg_data2.mbl 533877 0x8bc435b\n|manifest.txt:2: cannot read"
  "size not a number|${good}DAT2 mg_data2.mbl 53k 0x8bc435bc\n|manifest.txt:2: cannot read"
  "a field too many|DAT2 mg_data2.mbl 533877 0x8bc435bc 7\n|manifest.txt:1: cannot read"
  "name of digits, a number to windres|# x\n3 mg_gra3.mbl 14354 0x097f38d1\n|manifest.txt:2: cannot read"
  "space in the file name|GRA3 mg gra3.mbl 14354 0x097f38d1\n|manifest.txt:1: cannot read"
  "larger than a container holds|${good}DAT2 mg_data2.mbl 16777216 0x8bc435bc\n|manifest.txt:2: DAT2 has 16777216 bytes"
  "name twice|${good}GRA3 mg_data2.mbl 533877 0x8bc435bc\n|manifest.txt:2: payload GRA3 is listed twice"
  "file twice|${good}DAT2 mg_gra3.mbl 533877 0x8bc435bc\n|manifest.txt:2: target file mg_gra3.mbl is listed twice"
  "no payload|# only a comment\n\n|manifest.txt lists no payload"
)
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 what)
  list(GET parts 1 text)
  list(GET parts 2 says)
  read_manifest("${text}")
  string(FIND "${out}" "${says}" at)
  if(result EQUAL 0 OR at EQUAL -1)
    fail("${what}: status ${result}, said \"${out}\"; expected a stop saying \"${says}\"")
  endif()
endforeach()

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} manifest case(s) failed")
endif()
