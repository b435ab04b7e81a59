# The unity build (cmake/CompilerFlags.cmake) compiles each library as one unit, so a file there
# also sees what the files before it included, declared in their anonymous namespaces or brought
# in with `using`: a file that does not include what it uses builds all the same. This check
# compiles every source of the given targets once more on its own, without the unity build and
# without the precompiled headers, with the flags of its target, into an object library that
# nothing links; the program keeps its one unit per library. The win64 preset turns it on, so
# that `make test` runs it over the Windows sources too.
option(SETUP_FILE_BY_FILE "Compile every product source once more on its own, as a check" OFF)

# setup_file_by_file(<dir>...): the check over every target that these folders and their
# subfolders define with C++ sources, each as <target>_file_by_file. The targets are found, not
# listed, so that a new library is checked the day it is added.
function(setup_file_by_file)
  if(NOT SETUP_FILE_BY_FILE)
    return()
  endif()
  set(targets)
  set(dirs ${ARGN})
  while(dirs)
    list(POP_FRONT dirs dir)
    cmake_path(ABSOLUTE_PATH dir BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
    get_directory_property(defined DIRECTORY ${dir} BUILDSYSTEM_TARGETS)
    get_directory_property(subdirs DIRECTORY ${dir} SUBDIRECTORIES)
    list(APPEND targets ${defined})
    list(APPEND dirs ${subdirs})
  endwhile()
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      continue()   # interface libraries and custom targets compile nothing
    endif()
    get_target_property(dir ${target} SOURCE_DIR)
    get_target_property(sources ${target} SOURCES)
    set(files)
    foreach(source ${sources})
      if(NOT source MATCHES "\\.cpp")
        continue()   # resource scripts, headers
      endif()
      if(source MATCHES "^\\$<")
        # A file chosen by the platform, $<IF:...> or $<$<BOOL:...>:...>: the one chosen, if any.
        list(APPEND files "$<$<BOOL:${source}>:$<PATH:ABSOLUTE_PATH,${source},${dir}>>")
      else()
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${dir})
        list(APPEND files ${source})
      endif()
    endforeach()
    if(NOT files)
      continue()   # resource scripts only
    endif()
    set(check ${target}_file_by_file)
    add_library(${check} OBJECT ${files})
    set_target_properties(${check} PROPERTIES UNITY_BUILD OFF)
    # The target's own flags, with what its libraries give it (INCLUDE_DIRECTORIES and the others
    # evaluate to the whole set the target compiles with).
    target_include_directories(${check} PRIVATE $<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>)
    target_compile_definitions(${check} PRIVATE $<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>)
    # Unoptimised: what it checks is what each file names, which the optimiser never changes
    # (the real build warns about the rest); a tenth less compile time.
    target_compile_options(${check} PRIVATE $<TARGET_PROPERTY:${target},COMPILE_OPTIONS> -O0)
    setup_without_intrinsics(${check})   # the most of each file's compile under mingw
    add_dependencies(${check} ${target})   # the headers the build generates for it
  endforeach()
endfunction()
