# Windows deliverables (i686, XP and later) and their tests under Wine.
include(cmake/third_party_windows.cmake)

set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)

add_compile_definitions(WINVER=0x0501 _WIN32_WINNT=0x0501 _WIN32_IE=0x0600 WIN32_LEAN_AND_MEAN
                        NOMINMAX STRICT)
add_compile_options(-Wall -Wextra -Wno-cast-function-type)
set(CMAKE_RC_FLAGS "${CMAKE_RC_FLAGS} -c 65001")
set(_release_strip $<$<NOT:$<CONFIG:Debug>>:-s>)

file(GLOB CORE_WIN_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/core/win/*.cpp)
add_library(corvale_core STATIC ${CORE_SOURCES} ${CORE_WIN_SOURCES})
target_include_directories(corvale_core PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(corvale_core PUBLIC tinyxml advapi32 ole32 uuid shell32 user32 version
                      wininet psapi netapi32 ws2_32 crypt32)

# Module library: Corvale.dll
file(GLOB MODULE_WIN_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/module/win/*.cpp)
add_library(Corvale SHARED ${MODULE_SOURCES} ${MODULE_WIN_SOURCES}
            ${CMAKE_SOURCE_DIR}/module/win/Corvale.def ${CMAKE_BINARY_DIR}/corvale_version.rc)
set_target_properties(Corvale PROPERTIES PREFIX "" OUTPUT_NAME Corvale)
target_link_libraries(Corvale PRIVATE corvale_core)
target_link_options(Corvale PRIVATE ${_release_strip})

# Bridge plug-in: PontaraClient.dll
file(GLOB BRIDGE_WIN_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bridge/win/*.cpp)
add_library(PontaraClient SHARED ${BRIDGE_SOURCES} ${BRIDGE_WIN_SOURCES}
            ${CMAKE_SOURCE_DIR}/bridge/win/PontaraClient.def)
set_target_properties(PontaraClient PROPERTIES PREFIX "" OUTPUT_NAME PontaraClient)
target_include_directories(PontaraClient PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(PontaraClient PRIVATE corvale_core jsonparser advapi32 ole32 uuid)
target_link_options(PontaraClient PRIVATE ${_release_strip})

configure_file(${CMAKE_SOURCE_DIR}/cmake/version.rc.in ${CMAKE_BINARY_DIR}/corvale_version.rc @ONLY)

# Stand-in host of the bridge framework.
add_executable(pontara-host ${CMAKE_SOURCE_DIR}/tools/host/pontara_host.cpp)
target_include_directories(pontara-host PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(pontara-host PRIVATE ole32 uuid)

# The site operator's sealing tool, also as a Windows program.
add_subdirectory(tools/seal)
add_subdirectory(admin)
add_subdirectory(uninstall)
add_subdirectory(tools/installer)
add_subdirectory(tools/sample-site)

include(cmake/windows_tests.cmake)

# Windows-side benchmarks (scripts/bench.sh runs them under Wine).
add_subdirectory(bench/win)
