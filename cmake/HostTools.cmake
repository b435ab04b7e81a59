# setup_host_tool(<tool> [FOLDER <folder>] [<ExternalProject_Add option>...])
# The program <tool> of tools/<folder> (of tools/<tool> without FOLDER) for the machine that
# builds, wherever a rule of this build runs it: natively the build's own target; in a cross build
# a copy made by the folder's own project (its CMakeLists.txt) in build/<preset>/<tool>-host, with
# the options given. Sets SETUP_<TOOL>_COMMAND, what a rule runs, and SETUP_<TOOL>_DEPENDS, what
# such a rule depends on.
# A cross build takes the copy that the cache variable SETUP_HOST_<TOOL> names, if any, instead of
# making one (the second build of the reproducibility check takes the first build's).
function(setup_host_tool tool)
  cmake_parse_arguments(PARSE_ARGV 1 host "" FOLDER "")
  if(NOT host_FOLDER)
    set(host_FOLDER ${tool})
  endif()
  string(TOUPPER ${tool} upper)
  if(NOT CMAKE_CROSSCOMPILING)
    set(SETUP_${upper}_COMMAND $<TARGET_FILE:${tool}> PARENT_SCOPE)
    set(SETUP_${upper}_DEPENDS ${tool} PARENT_SCOPE)
    return()
  endif()
  set(SETUP_HOST_${upper} "" CACHE FILEPATH "tools/${tool} for the build machine, made already")
  if(SETUP_HOST_${upper})
    set(SETUP_${upper}_COMMAND ${SETUP_HOST_${upper}} PARENT_SCOPE)
    set(SETUP_${upper}_DEPENDS ${SETUP_HOST_${upper}} PARENT_SCOPE)
    return()
  endif()
  include(ExternalProject)
  set(program ${CMAKE_BINARY_DIR}/${tool}-host/${tool}${CMAKE_HOST_EXECUTABLE_SUFFIX})
  ExternalProject_Add(${tool}_host
    SOURCE_DIR ${PROJECT_SOURCE_DIR}/tools/${host_FOLDER}
    BINARY_DIR ${CMAKE_BINARY_DIR}/${tool}-host
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON                       # its sources lie outside its folder: let it decide
    BUILD_BYPRODUCTS ${program}
    CMAKE_CACHE_ARGS -DCMAKE_UNITY_BUILD:BOOL=ON -DCMAKE_UNITY_BUILD_BATCH_SIZE:STRING=0   # one compile
    ${host_UNPARSED_ARGUMENTS})
  set(SETUP_${upper}_COMMAND ${program} PARENT_SCOPE)
  set(SETUP_${upper}_DEPENDS ${tool}_host ${program} PARENT_SCOPE)
endfunction()
