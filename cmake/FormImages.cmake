# Form images: every form description a program carries is read and checked by the form compiler
# (tools/formc) when the program is built, and goes into it as its form image
# (toolkit/FormImage.h). A cross build makes its own copy of the compiler for the build machine,
# unless SETUP_HOST_FORMC names one already made (the second build of the reproducibility check
# takes the first build's).
set(SETUP_HOST_FORMC "" CACHE FILEPATH "A form compiler for the build machine, made already")
if(CMAKE_CROSSCOMPILING AND SETUP_HOST_FORMC)
  set(SETUP_FORMC_COMMAND ${SETUP_HOST_FORMC})
  set(SETUP_FORMC_DEPENDS ${SETUP_HOST_FORMC})
else()
  setup_host_tool(formc)
endif()

# setup_form_images(<target> <resource script> <description>...)
# Compiles each description into <name>.sfi at its place in the build folder (one configured
# into the build folder stays in its folder); the resource script of <target> names them relative
# to the build folder and is compiled again when one changes.
function(setup_form_images target script)
  foreach(description IN LISTS ARGN)
    get_filename_component(name ${description} NAME_WE)
    cmake_path(IS_PREFIX PROJECT_BINARY_DIR ${description} in_build)
    if(in_build)
      get_filename_component(folder ${description} DIRECTORY)
    else()
      file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${description})
      get_filename_component(folder ${PROJECT_BINARY_DIR}/${relative} DIRECTORY)
    endif()
    set(image ${folder}/${name}.sfi)
    add_custom_command(OUTPUT ${image}
      COMMAND ${SETUP_FORMC_COMMAND} ${description} ${image}
      DEPENDS ${description} ${SETUP_FORMC_DEPENDS}
      COMMENT "Form image ${name}.sfi"
      VERBATIM)
    target_sources(${target} PRIVATE ${image})
    list(APPEND images ${image})
  endforeach()
  set_property(SOURCE ${script} APPEND PROPERTY OBJECT_DEPENDS ${images})
endfunction()
