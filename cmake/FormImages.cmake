# Form images: every form description a program carries is read and checked by the form compiler
# (tools/formc) when the program is built, and goes into it as its form image
# (toolkit/FormImage.h). A cross build makes its own copy of the compiler for the build machine
# (cmake/HostTools.cmake).
setup_host_tool(formc)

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
