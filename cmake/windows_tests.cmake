# Tests of the Windows deliverables run the real binaries under Wine in a
# 64-bit prefix inside the build tree (a 32-bit process there runs under WOW64).
set(CORVALE_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
set(CORVALE_WINE_RUN ${CMAKE_SOURCE_DIR}/scripts/wine-run.sh ${CORVALE_WINEPREFIX})
set(CMAKE_CROSSCOMPILING_EMULATOR ${CORVALE_WINE_RUN})

# The win32 thread model has no std::mutex: gtest gets a Notification made
# of a Win32 event instead of its own.
add_compile_definitions(GTEST_HAS_NOTIFICATION_=1)
add_compile_options(-include ${CMAKE_SOURCE_DIR}/tests/win/support/win32_notification.h)
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
include(GoogleTest)

file(GLOB WIN_TEST_SUPPORT CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/win/support/*.cpp)
add_library(corvale_test_support STATIC ${WIN_TEST_SUPPORT})
target_include_directories(corvale_test_support PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(corvale_test_support PUBLIC corvale_core user32 version advapi32)

# The operator keys the tests sign their sites with, beside the tool.
file(COPY ${CMAKE_SOURCE_DIR}/tests/data/operator_keys DESTINATION ${CMAKE_BINARY_DIR}/bin)

file(GLOB WIN_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/win/*_test.cpp)
add_executable(corvale_win_tests ${WIN_TEST_SOURCES})
target_link_libraries(corvale_win_tests PRIVATE corvale_test_support gtest gtest_main)
# The install manager's parts (setup log, installer, dialog pieces) with its
# string table, for the tests that drive them inside the test process.
target_link_libraries(corvale_win_tests PRIVATE corvale_admin)
add_dependencies(corvale_win_tests Corvale PontaraClient pontara-host)
gtest_add_tests(TARGET corvale_win_tests SOURCES ${WIN_TEST_SOURCES} TEST_PREFIX "win."
                TEST_LIST _win_tests)
set_tests_properties(${_win_tests} PROPERTIES TIMEOUT 120)

# The tests run the programs where users have them: copied into an install
# folder below "Program Files (x86)" whose name has blanks, parentheses and
# a character outside ASCII ("·", which the Western code page 1252 and the
# Korean code page 949 both hold, so that the English and the Korean runs
# can name it in their narrow texts), with the working folder below it. The
# test program finds its install folder beside itself. Wine names the files
# in the Unix locale's character set: the runs get a UTF-8 one.
set(CORVALE_TEST_INSTALL_FOLDER "${CORVALE_WINEPREFIX}/drive_c/Program Files (x86)/Tovarel (Test) · Corvale")
add_test(NAME install.test_folder COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/test-install-folder.sh
         ${CORVALE_WINEPREFIX} ${CMAKE_BINARY_DIR}/bin ${CORVALE_TEST_INSTALL_FOLDER})
set_tests_properties(install.test_folder PROPERTIES FIXTURES_SETUP test_install_folder TIMEOUT 120
                     ENVIRONMENT "LC_ALL=C.UTF-8")
# corvale_runs_installed(TEST...): those tests start the programs from the
# install folder.
function(corvale_runs_installed)
  set_property(TEST ${ARGN} APPEND PROPERTY FIXTURES_REQUIRED test_install_folder)
  set_property(TEST ${ARGN} APPEND PROPERTY ENVIRONMENT "LC_ALL=C.UTF-8"
               "CORVALE_BUILT_BIN=${CMAKE_BINARY_DIR}/bin" "CORVALE_INSTALLED_BIN=${CORVALE_TEST_INSTALL_FOLDER}")
endfunction()
corvale_runs_installed(${_win_tests})
# The high-DPI run sets the screen's DPI for the whole Wine session: it runs
# alone.
set(_high_dpi win.HttpInstallDialogTest.HighDpiScreenScalesTheDialogWithoutCutting)
if(TEST ${_high_dpi})
  set_tests_properties(${_high_dpi} PROPERTIES RUN_SERIAL TRUE)
endif()
# Fault runs wait out the downloader's 30 s receive time-out.
set(_slow_tests ${_win_tests})
list(FILTER _slow_tests INCLUDE REGEX "^win\\.(Fault|HttpFault)")
if(_slow_tests)
  set_tests_properties(${_slow_tests} PROPERTIES TIMEOUT 300)
endif()

# A test server started once per ctest run, as "<command...> start|stop DIR":
# fixture <name>_server, tests server.<name>.start/stop; the gtest suites
# whose names match `suite` (a regular expression, from the start of the
# name) require it and find DIR in `env_var`. A suite may need both servers.
function(corvale_test_server name dir suite env_var timeout)
  add_test(NAME server.${name}.start COMMAND ${ARGN} start ${dir})
  add_test(NAME server.${name}.stop COMMAND ${ARGN} stop ${dir})
  set_tests_properties(server.${name}.start PROPERTIES FIXTURES_SETUP ${name}_server TIMEOUT ${timeout})
  set_tests_properties(server.${name}.stop PROPERTIES FIXTURES_CLEANUP ${name}_server TIMEOUT ${timeout})
  set(_suite_tests ${_win_tests})
  list(FILTER _suite_tests INCLUDE REGEX "^win\\.(${suite})")
  if(_suite_tests)
    set_property(TEST ${_suite_tests} APPEND PROPERTY FIXTURES_REQUIRED ${name}_server)
    set_property(TEST ${_suite_tests} APPEND PROPERTY ENVIRONMENT "${env_var}=${dir}")
  endif()
endfunction()

# nginx on 127.0.0.1 (HTTP and HTTPS) for the download tests. Suites named
# Http* and script tests named http_* get it. The script picks ports from
# this build tree's path (or CORVALE_TEST_HTTP_PORT / CORVALE_TEST_HTTPS_PORT
# when set), moves on when they are taken, and writes the pair to
# <dir>/ports.env for the tests.
set(CORVALE_TEST_SERVER_DIR ${CMAKE_BINARY_DIR}/test-server)
corvale_test_server(http ${CORVALE_TEST_SERVER_DIR} Http CORVALE_TEST_SERVER 60
                    bash ${CMAKE_SOURCE_DIR}/scripts/test-server.sh)

# A misbehaving HTTP server (tests/fault_server) for suites named Fault*,
# and HttpFault* (which serve their sites from nginx and break the packages).
corvale_test_server(fault ${CMAKE_BINARY_DIR}/fault-server "Fault|HttpFault" CORVALE_FAULT_SERVER 30
                    python3 ${CMAKE_SOURCE_DIR}/tests/fault_server/fault_server.py)

# A 2 MiB disk mapped as a drive of the prefix, for suites named
# HttpFaultFullDisk* (tests/fault_server/small_disk.sh; skipped without root).
corvale_test_server(smalldisk ${CMAKE_BINARY_DIR}/small-disk "HttpFaultFullDisk" CORVALE_SMALL_DISK 120
                    env WINEPREFIX=${CORVALE_WINEPREFIX} bash ${CMAKE_SOURCE_DIR}/tests/fault_server/small_disk.sh)

# Small test programs (message-box watcher and the like).
file(GLOB WIN_TEST_TOOLS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/win/tools/*.cpp)
foreach(_tool ${WIN_TEST_TOOLS})
  get_filename_component(_name ${_tool} NAME_WE)
  add_executable(${_name} ${_tool})
  target_link_libraries(${_name} PRIVATE corvale_test_support)
  add_dependencies(corvale_win_tests ${_name})
endforeach()
# The setup-log sender runs the install manager's own code.
if(TARGET send_setup_log)
  target_link_libraries(send_setup_log PRIVATE corvale_admin)
endif()
# The verb probe runs the install manager's setup-program starter.
if(TARGET start_verb_probe)
  target_link_libraries(start_verb_probe PRIVATE corvale_admin)
endif()

# The native build of the same tree, whose operator tools (corvale-logs)
# the script tests run on what the Windows programs left behind.
set(CORVALE_NATIVE_BUILD ${CMAKE_SOURCE_DIR}/build/native CACHE PATH
    "Native build folder of this tree (scripts/test.sh builds it before this one)")

# Script tests: page sessions through the stand-in host, import checks.
file(GLOB SCRIPT_TESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/scripts/*.test.sh)
foreach(_script ${SCRIPT_TESTS})
  get_filename_component(_name ${_script} NAME)
  string(REGEX REPLACE "\\.test\\.sh$" "" _name ${_name})
  add_test(NAME script.${_name} COMMAND bash ${_script})
  set_tests_properties(script.${_name} PROPERTIES TIMEOUT 300 FIXTURES_REQUIRED test_install_folder ENVIRONMENT
    "LC_ALL=C.UTF-8;CORVALE_BIN=${CORVALE_TEST_INSTALL_FOLDER};CORVALE_SOURCE=${CMAKE_SOURCE_DIR};WINEPREFIX=${CORVALE_WINEPREFIX};CORVALE_WINE_RUN=${CMAKE_SOURCE_DIR}/scripts/wine-run.sh;CORVALE_WORK=${CMAKE_BINARY_DIR}/test-work/${_name};CORVALE_NATIVE_BUILD=${CORVALE_NATIVE_BUILD}")
  if(_name MATCHES "^http_")
    set_property(TEST script.${_name} APPEND PROPERTY FIXTURES_REQUIRED http_server)
    set_property(TEST script.${_name} APPEND PROPERTY ENVIRONMENT
                 "CORVALE_TEST_SERVER=${CORVALE_TEST_SERVER_DIR}")
  endif()
  # Script tests named *_korean_* run on a Korean system: the Korean locale
  # data built for the run (fixture korean_locale) is in the folder given.
  if(_name MATCHES "_korean_")
    set_property(TEST script.${_name} APPEND PROPERTY FIXTURES_REQUIRED korean_locale)
    set_property(TEST script.${_name} APPEND PROPERTY ENVIRONMENT
                 "CORVALE_KOREAN_LOCALES=${CMAKE_BINARY_DIR}/test-locales")
    set_tests_properties(script.${_name} PROPERTIES RESOURCE_LOCK corvale_product_keys)
  endif()
endforeach()

# The probe control's class and its copy in C:\Cache are the machine's: the
# tests that install or remove it take turns.
set(_probe_tests ${_win_tests})
list(FILTER _probe_tests INCLUDE REGEX "^win\\.(HttpPackageInstall|PackageRemoval)")
if(TEST script.http_upgrade_run)
  list(APPEND _probe_tests script.http_upgrade_run)
endif()
if(_probe_tests)
  set_property(TEST ${_probe_tests} APPEND PROPERTY RESOURCE_LOCK probe_control)
endif()

# Fixture programs and DLLs (version resources, setup programs, services)
# built from the project's own sources.
add_subdirectory(tests/win/fixtures)

# Packages (a control, cabinets) for the installer's tests.
add_subdirectory(tests/win/package)

# The uninstaller tests start the uninstaller from the bin folder and check
# its rules directly.
add_dependencies(corvale_win_tests UnInstallCorvale)
target_link_libraries(corvale_win_tests PRIVATE corvale_uninstall_rules)

# The uninstaller tests write and remove the product's own HKLM keys; no two
# of them may run at once. The uninstaller speaks the language of its thread
# locale, which under Wine comes from the Unix LC_ALL of the process tree
# (neither the Windows environment block of a child nor the registry's
# International\Locale changes it). Wine also names files in the Unix
# locale's character set, so a locale glibc cannot load leaves it with ASCII
# file names: the Korean run gets its locale data built into the tree.
function(corvale_uninstaller_tests)
  get_property(_tests DIRECTORY ${CMAKE_SOURCE_DIR} PROPERTY TESTS)
  list(FILTER _tests INCLUDE REGEX "^win\\.UninstallerTest\\.")
  if(NOT _tests)
    return()
  endif()
  set_tests_properties(${_tests} PROPERTIES RESOURCE_LOCK corvale_product_keys)
  if(TEST script.uninstaller_links)
    set_tests_properties(script.uninstaller_links PROPERTIES RESOURCE_LOCK corvale_product_keys)
  endif()

  set(_locales ${CMAKE_BINARY_DIR}/test-locales)
  add_test(NAME uninstaller.korean_locale COMMAND sh -c
           "mkdir -p '${_locales}' && localedef -i ko_KR -f UTF-8 '${_locales}/ko_KR.UTF-8'")
  set_tests_properties(uninstaller.korean_locale PROPERTIES FIXTURES_SETUP korean_locale TIMEOUT 120)
  set(_korean win.UninstallerTest.YesRemovesEverythingAndReportsCompletion.korean)
  add_test(NAME ${_korean} COMMAND corvale_win_tests
           --gtest_filter=UninstallerTest.YesRemovesEverythingAndReportsCompletion)
  set_tests_properties(${_korean} PROPERTIES RESOURCE_LOCK corvale_product_keys TIMEOUT 120
                       FIXTURES_REQUIRED korean_locale)
  corvale_runs_installed(${_korean})
  set_property(TEST ${_korean} APPEND PROPERTY ENVIRONMENT
               "LOCPATH=${_locales}" "LC_ALL=ko_KR.UTF-8" "CORVALE_EXPECT_LANGUAGE=korean")
endfunction()
corvale_uninstaller_tests()
