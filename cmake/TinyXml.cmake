# TinyXML 2.6.2: the system package natively; in the cross tree, built from Debian's
# patched source package, which is fetched into the build tree (never committed).
if(NOT WIN32)
  find_path(TINYXML_INCLUDE_DIR tinyxml.h REQUIRED)
  find_library(TINYXML_LIBRARY tinyxml REQUIRED)
  add_library(tinyxml UNKNOWN IMPORTED)
  set_target_properties(tinyxml PROPERTIES
    IMPORTED_LOCATION ${TINYXML_LIBRARY}
    INTERFACE_INCLUDE_DIRECTORIES ${TINYXML_INCLUDE_DIR}
    INTERFACE_COMPILE_DEFINITIONS TIXML_USE_STL)
  return()
endif()

set(TINYXML_SRC_DIR "" CACHE PATH "Unpacked TinyXML source package (fetched when empty)")
if(NOT TINYXML_SRC_DIR)
  set(fetch ${CMAKE_BINARY_DIR}/_tinyxml)
  file(GLOB found ${fetch}/tinyxml-*/tinyxml.cpp)
  if(NOT found)
    file(MAKE_DIRECTORY ${fetch})
    execute_process(COMMAND apt-get source -qq tinyxml
                    WORKING_DIRECTORY ${fetch} RESULT_VARIABLE rc OUTPUT_QUIET)
    file(GLOB found ${fetch}/tinyxml-*/tinyxml.cpp)
    if(NOT found)
      message(FATAL_ERROR "apt-get source tinyxml failed (${rc}); run tools/setup.sh")
    endif()
  endif()
  list(GET found 0 first)
  get_filename_component(dir ${first} DIRECTORY)
  set(TINYXML_SRC_DIR ${dir} CACHE PATH "" FORCE)
endif()

add_library(tinyxml STATIC
  ${TINYXML_SRC_DIR}/tinyxml.cpp ${TINYXML_SRC_DIR}/tinystr.cpp
  ${TINYXML_SRC_DIR}/tinyxmlerror.cpp ${TINYXML_SRC_DIR}/tinyxmlparser.cpp)
target_include_directories(tinyxml SYSTEM PUBLIC ${TINYXML_SRC_DIR})
target_compile_definitions(tinyxml PUBLIC TIXML_USE_STL)
target_compile_options(tinyxml PRIVATE -w)
