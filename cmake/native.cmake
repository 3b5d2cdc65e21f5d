# Native Linux build: the platform-free core with its unit tests under ASan
# and UBSan, the site-operator tool, fuzz targets and benchmarks.
option(CORVALE_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" ON)
option(CORVALE_FUZZ "Build the libFuzzer targets (clang only)" OFF)

find_package(PkgConfig REQUIRED)
pkg_check_modules(TINYXML REQUIRED IMPORTED_TARGET tinyxml)
pkg_check_modules(JSONPARSER REQUIRED IMPORTED_TARGET json-parser)
find_package(GTest REQUIRED)
include(GoogleTest)
# OpenSSL is the reference that the tests and benchmarks check the digests
# against; the product itself never links it.
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
# The tests read the gzip-compressed logs the log tool reads.
find_package(ZLIB REQUIRED)

add_compile_options(-Wall -Wextra)
if(CORVALE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

add_library(corvale_core STATIC ${CORE_SOURCES})
target_include_directories(corvale_core PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(corvale_core PUBLIC PkgConfig::TINYXML)

add_library(corvale_bridge_core STATIC ${BRIDGE_SOURCES})
target_include_directories(corvale_bridge_core PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(corvale_bridge_core PUBLIC corvale_core PkgConfig::JSONPARSER m)

set(_native_libs corvale_core corvale_bridge_core)
if(MODULE_SOURCES)
  add_library(corvale_module_core STATIC ${MODULE_SOURCES})
  target_link_libraries(corvale_module_core PUBLIC corvale_core)
  list(APPEND _native_libs corvale_module_core)
endif()
if(ADMIN_SOURCES)
  add_library(corvale_admin_core STATIC ${ADMIN_SOURCES})
  target_link_libraries(corvale_admin_core PUBLIC corvale_core)
  list(APPEND _native_libs corvale_admin_core)
endif()

# The uninstaller's platform-free rules (which install folders it may remove).
file(GLOB UNINSTALL_RULE_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/uninstall/*.cpp)
if(UNINSTALL_RULE_SOURCES)
  add_library(corvale_uninstall_rules STATIC ${UNINSTALL_RULE_SOURCES})
  target_include_directories(corvale_uninstall_rules PUBLIC ${CMAKE_SOURCE_DIR})
  list(APPEND _native_libs corvale_uninstall_rules)
endif()

file(GLOB NATIVE_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/native/*_test.cpp)
add_executable(corvale_native_tests ${NATIVE_TEST_SOURCES})
target_link_libraries(corvale_native_tests PRIVATE ${_native_libs} GTest::gtest GTest::gtest_main
                      OpenSSL::Crypto)
target_compile_definitions(corvale_native_tests PRIVATE
  CORVALE_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/data")
gtest_discover_tests(corvale_native_tests TEST_PREFIX "native." DISCOVERY_TIMEOUT 60)

add_subdirectory(tools/seal)
add_subdirectory(tools/logs)
# The native tests drive the operator tools themselves for the whole road,
# and their checks directly.
target_link_libraries(corvale_native_tests PRIVATE corvale_seal_checks corvale_logs_core ZLIB::ZLIB)
target_compile_definitions(corvale_native_tests PRIVATE
  CORVALE_SEAL_TOOL="$<TARGET_FILE:corvale-seal>" CORVALE_LOGS_TOOL="$<TARGET_FILE:corvale-logs>")
add_dependencies(corvale_native_tests corvale-seal corvale-logs)

add_subdirectory(bench)
# Fuzz targets: libFuzzer programs with CORVALE_FUZZ, otherwise replay tests
# of their seed corpora.
add_subdirectory(fuzz)
