# TinyXML and json-parser compiled from the Debian source packages fetched by
# scripts/setup.sh (with Debian's patches applied).
file(GLOB _tinyxml_dir LIST_DIRECTORIES true ${CORVALE_THIRD_PARTY}/tinyxml-*)
file(GLOB _jsonparser_dir LIST_DIRECTORIES true ${CORVALE_THIRD_PARTY}/libjsonparser-*)
list(FILTER _tinyxml_dir EXCLUDE REGEX "\\.(gz|xz|dsc)$")
list(FILTER _jsonparser_dir EXCLUDE REGEX "\\.(gz|xz|dsc)$")
if(NOT _tinyxml_dir OR NOT _jsonparser_dir)
  message(FATAL_ERROR "third-party sources missing in ${CORVALE_THIRD_PARTY}: run scripts/setup.sh")
endif()
list(GET _tinyxml_dir 0 TINYXML_DIR)
list(GET _jsonparser_dir 0 JSONPARSER_DIR)

add_library(tinyxml STATIC
  ${TINYXML_DIR}/tinyxml.cpp ${TINYXML_DIR}/tinyxmlparser.cpp
  ${TINYXML_DIR}/tinyxmlerror.cpp ${TINYXML_DIR}/tinystr.cpp)
target_compile_definitions(tinyxml PUBLIC TIXML_USE_STL)
target_include_directories(tinyxml SYSTEM PUBLIC ${TINYXML_DIR})
target_compile_options(tinyxml PRIVATE -w)

add_library(jsonparser STATIC ${JSONPARSER_DIR}/json.c)
# Our sources include <json.h> as with the native package's include folder.
target_include_directories(jsonparser SYSTEM PUBLIC ${JSONPARSER_DIR})
target_compile_options(jsonparser PRIVATE -w)
