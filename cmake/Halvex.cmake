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
  include(GoogleTest)
  gtest_discover_tests(${target}Tests DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES PROPERTIES TIMEOUT 300)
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
