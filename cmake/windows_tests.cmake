# Tests of the Windows deliverables run the real binaries under Wine in a
# 64-bit prefix inside the build tree (a 32-bit process there runs under WOW64).
set(CORVALE_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
set(CORVALE_WINE_RUN ${CMAKE_SOURCE_DIR}/scripts/wine-run.sh ${CORVALE_WINEPREFIX})
set(CMAKE_CROSSCOMPILING_EMULATOR ${CORVALE_WINE_RUN})

# The win32 thread model has no std::mutex: gtest gets a Notification made
# of a Win32 event instead of its own.
add_compile_definitions(GTEST_HAS_NOTIFICATION_=1)
add_compile_options(-include ${CMAKE_SOURCE_DIR}/tests/win/support/gtest_win32_notification.h)
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
include(GoogleTest)

file(GLOB WIN_TEST_SUPPORT CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/win/support/*.cpp)
add_library(corvale_test_support STATIC ${WIN_TEST_SUPPORT})
target_include_directories(corvale_test_support PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(corvale_test_support PUBLIC corvale_core user32 version)

file(GLOB WIN_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/win/*_test.cpp)
add_executable(corvale_win_tests ${WIN_TEST_SOURCES})
target_link_libraries(corvale_win_tests PRIVATE corvale_test_support gtest gtest_main)
add_dependencies(corvale_win_tests Corvale PontaraClient pontara-host)
gtest_add_tests(TARGET corvale_win_tests SOURCES ${WIN_TEST_SOURCES} TEST_PREFIX "win."
                TEST_LIST _win_tests)
set_tests_properties(${_win_tests} PROPERTIES TIMEOUT 120)

# Small test programs (message-box watcher and the like).
file(GLOB WIN_TEST_TOOLS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/win/tools/*.cpp)
foreach(_tool ${WIN_TEST_TOOLS})
  get_filename_component(_name ${_tool} NAME_WE)
  add_executable(${_name} ${_tool})
  target_link_libraries(${_name} PRIVATE corvale_test_support)
  add_dependencies(corvale_win_tests ${_name})
endforeach()

# Script tests: page sessions through the stand-in host, import checks.
file(GLOB SCRIPT_TESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/scripts/*.test.sh)
foreach(_script ${SCRIPT_TESTS})
  get_filename_component(_name ${_script} NAME)
  string(REGEX REPLACE "\\.test\\.sh$" "" _name ${_name})
  add_test(NAME script.${_name} COMMAND bash ${_script})
  set_tests_properties(script.${_name} PROPERTIES TIMEOUT 300 ENVIRONMENT
    "CORVALE_BIN=${CMAKE_BINARY_DIR}/bin;CORVALE_SOURCE=${CMAKE_SOURCE_DIR};WINEPREFIX=${CORVALE_WINEPREFIX};CORVALE_WINE_RUN=${CMAKE_SOURCE_DIR}/scripts/wine-run.sh;CORVALE_WORK=${CMAKE_BINARY_DIR}/test-work/${_name}")
endforeach()

# Fixture programs and DLLs (version resources, setup programs, services)
# built from the project's own sources.
if(EXISTS ${CMAKE_SOURCE_DIR}/tests/win/fixtures/CMakeLists.txt)
  add_subdirectory(tests/win/fixtures)
endif()
