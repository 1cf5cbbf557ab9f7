# Build helpers shared by every folder: a library is every .cpp below its folder
# except main.cpp; a program is that folder's main.cpp.

function(halvex_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;SUBDIRS" ${ARGN})
  if(ARG_SUBDIRS)
    set(globs)
    foreach(sub ${ARG_SUBDIRS})
      list(APPEND globs ${CMAKE_CURRENT_SOURCE_DIR}/${sub}/*.cpp)
    endforeach()
  else()
    set(globs ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${globs})
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  if(NOT ARG_SUBDIRS)
    # Subfolders with a CMakeLists.txt of their own are libraries of their own.
    file(GLOB_RECURSE own RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} CONFIGURE_DEPENDS
      ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
    foreach(file ${own})
      get_filename_component(sub ${file} DIRECTORY)
      list(FILTER sources EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${sub}/")
    endforeach()
  endif()
  if(NOT sources)
    # A library whose sources have not landed yet still links.
    set(empty ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    file(WRITE ${empty} "")
    set(sources ${empty})
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/Sources)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} Threads::Threads)
  halvex_use_precompiled_headers(${name} core DEPS ${ARG_DEPS})
endfunction()

function(halvex_program name main)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  add_executable(${name} ${main})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
endfunction()

# One test program per folder of Tests/: Tests/<Target>/*.cpp -> <Target>Tests.
function(halvex_tests target)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${target}Tests ${sources})
  target_link_libraries(${target}Tests PRIVATE ${ARG_DEPS} HalvexTestSupport GTest::gtest GTest::gmock GTest::gtest_main)
  halvex_use_precompiled_headers(${target}Tests tests DEPS ${ARG_DEPS})
  halvex_discover_tests(${target}Tests)
endfunction()

# Registers the tests of program `target` with ctest each time it is linked
# (cmake/DiscoverTests.cmake): a suite to a process, each test within 300 s, and one to a
# process the tests given properties by name (halvex_discovered_tests_properties). The
# program gets the tests' watch (Tests/Support/Watch): a test that runs past its 300 s ends
# the suite's run at once, with its name, instead of after ctest's time for the whole suite,
# and a test that skips itself goes to the skip report.
# ENVIRONMENT: variables the tests run with.
function(halvex_discover_tests target)
  cmake_parse_arguments(ARG "" "" "ENVIRONMENT" ${ARGN})
  target_link_libraries(${target} PRIVATE HalvexTestWatch)
  set(ctest_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_tests.cmake")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -D TEST_TARGET=${target} -D TEST_EXECUTABLE=$<TARGET_FILE:${target}>
      -D CTEST_FILE=${ctest_file} -D WORKING_DIRECTORY=${CMAKE_CURRENT_BINARY_DIR}
      "-D SINGLES=$<JOIN:$<TARGET_PROPERTY:${target},HALVEX_SINGLE_TESTS>,|>"
      "-D ENVIRONMENT=${ARG_ENVIRONMENT}" -D TIMEOUT=300
      -P ${CMAKE_SOURCE_DIR}/cmake/DiscoverTests.cmake
    BYPRODUCTS ${ctest_file} VERBATIM)
  # Until the program is built there is nothing to list: a test that fails says so.
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake")
  file(WRITE ${include_file}
    "if(EXISTS [==[${ctest_file}]==])\n"
    "  include([==[${ctest_file}]==])\n"
    "else()\n"
    "  add_test([==[${target}_NOT_BUILT]==] [==[${target}_NOT_BUILT]==])\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()

# The tests of `target` (discovered at build time) whose names match `pattern` measure
# what share of a core busy child processes get: ctest runs no two of them side by side,
# so they never take each other's cores. Other tests still run beside them. Call it after
# the target's halvex_discover_tests, whose list of names this reads when ctest starts.
function(halvex_cpu_share_tests target pattern)
  halvex_discovered_tests_properties(${target} cpu_share "${pattern}" RESOURCE_LOCK cpu-share)
endfunction()

# Tests of `target` whose names match `pattern` that drive a real X server with input
# through it: on a loaded machine the server and the tray answer late enough to reorder
# what a user's clicks meet, so ctest runs each of them alone.
function(halvex_display_tests target pattern)
  halvex_discovered_tests_properties(${target} display "${pattern}" RUN_SERIAL TRUE)
endfunction()

# Tests of `target` whose names match `pattern` flood a socket from dozens of processes at
# the priority of everything else, which slows whatever runs beside them as much as the
# daemon they are held against: ctest runs each of them alone.
function(halvex_flood_tests target pattern)
  halvex_discovered_tests_properties(${target} flood "${pattern}" RUN_SERIAL TRUE)
endfunction()

# Sets `ARGN` (property value …) on the discovered tests of `target` matching `pattern`,
# when ctest starts (the list of names exists only then); `tag` names the script. Those
# tests run one to a process, so that the properties hold for them alone.
function(halvex_discovered_tests_properties target tag pattern)
  set_property(TARGET ${target} APPEND PROPERTY HALVEX_SINGLE_TESTS "${pattern}")
  set(script "${CMAKE_CURRENT_BINARY_DIR}/${target}_${tag}.cmake")
  string(REPLACE ";" " " properties "${ARGN}")
  file(WRITE "${script}"
    "foreach(name IN LISTS ${target}_TESTS)\n"
    "  if(name MATCHES [==[${pattern}]==])\n"
    "    set_tests_properties(\"\${name}\" PROPERTIES ${properties})\n"
    "  endif()\n"
    "endforeach()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${script}")
endfunction()

# Every library of the product that exists in this build, for benchmarks and examples.
set(HALVEX_ALL_LIBRARIES
  HalvexPlatform HalvexPlatformQt HalvexMachine SMCCore MCLBridge HalvexCore HalvexHelperLib
  HalvexProcesses HalvexAppCore HalvexUI)
function(halvex_existing_libraries out)
  set(result)
  foreach(lib ${HALVEX_ALL_LIBRARIES})
    if(TARGET ${lib})
      list(APPEND result ${lib})
    endif()
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# Precompiled headers (HALVEX_PCH). Two holder targets compile them once: one for the
# Qt-free libraries (the JSON library and the standard headers everything uses), one for
# the tests (the same plus the test framework). Every other target reuses a holder's
# header instead of parsing the same thousands of lines again in each of its files. Qt
# targets build with other flags (position-independent code), so they keep their own way.
set(HALVEX_PCH_STANDARD_HEADERS
  <algorithm> <chrono> <cstdint> <functional> <map> <memory> <mutex> <optional> <set>
  <string> <string_view> <thread> <utility> <vector>)

function(halvex_precompiled_header_holders)
  if(NOT HALVEX_PCH)
    return()
  endif()
  set(empty ${CMAKE_BINARY_DIR}/halvex_pch_holder.cpp)
  file(WRITE ${empty} "")
  add_library(halvex_pch_core STATIC ${empty})
  target_link_libraries(halvex_pch_core PRIVATE nlohmann_json::nlohmann_json Threads::Threads)
  # CMake keeps C files out of these (the header it generates is for C++ only).
  target_precompile_headers(halvex_pch_core PRIVATE <nlohmann/json.hpp> ${HALVEX_PCH_STANDARD_HEADERS})
  add_library(halvex_pch_tests STATIC ${empty})
  target_link_libraries(halvex_pch_tests PRIVATE nlohmann_json::nlohmann_json GTest::gtest GTest::gmock
    Threads::Threads)
  target_precompile_headers(halvex_pch_tests PRIVATE
    <nlohmann/json.hpp> <gtest/gtest.h> <gmock/gmock.h> ${HALVEX_PCH_STANDARD_HEADERS})
endfunction()

# Lets `target` reuse the precompiled headers of holder `kind` (core or tests), unless one
# of its DEPS is Qt or a library of ours that links Qt.
function(halvex_use_precompiled_headers target kind)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  if(HALVEX_PCH AND NOT ARG_DEPS MATCHES "Qt|HalvexUI")
    target_precompile_headers(${target} REUSE_FROM halvex_pch_${kind})
  endif()
endfunction()
