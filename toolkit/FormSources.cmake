# The sources of the form descriptions, listed once: for the libraries here, for the form
# compiler's own project that a cross build makes for the build machine (tools/formc), and for
# the fuzz target, which compiles them in to instrument them.
#   SETUP_FORM_SPEC_SOURCES    what a form means, and where its window goes, by the scaling rule
#                              (both halves)
#   SETUP_FORM_LOADER_SOURCES  form image to a checked form, in the program
#   SETUP_FORM_READER_SOURCES  text to form image, on the build machine
set(SETUP_FORM_SPEC_SOURCES ${CMAKE_CURRENT_LIST_DIR}/FormSpec.cpp ${CMAKE_CURRENT_LIST_DIR}/Scaling.cpp)
set(SETUP_FORM_LOADER_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/FormBindings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FormImage.cpp
)
set(SETUP_FORM_READER_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/FormDescription.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FormImageWriter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FormReader.cpp
)
