# Run after a test program is linked (cmake -P): lists its tests and writes the ctest file
# that runs them. Each suite runs as one ctest test, in one process: starting a program built
# with the sanitizers costs about a second of processor time, more than most tests take.
# The tests whose names match SINGLES run one to a process, under their own names, so that
# properties given to them by name (running alone, a lock) hold for them alone. Inside a
# suite's process the tests' watchdog (Tests/Support/Watch) gives each test TIMEOUT seconds
# and names the one that hangs; ctest's time-out for the suite, TIMEOUT for each of its tests,
# is left for a hang outside any test.
#   -D TEST_TARGET=name -D TEST_EXECUTABLE=path -D CTEST_FILE=path -D WORKING_DIRECTORY=path
#   -D SINGLES=regex (may be empty) -D "ENVIRONMENT=a=b;c=d" -D TIMEOUT=seconds a test
cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
  WORKING_DIRECTORY "${WORKING_DIRECTORY}" TIMEOUT 60
  OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  file(REMOVE "${CTEST_FILE}")
  message(FATAL_ERROR "${TEST_EXECUTABLE} --gtest_list_tests failed (${result}):\n${listing}${errors}")
endif()

# The listing: a suite's name and a dot at the start of a line, its tests below it indented;
# parameterised ones carry a comment after '#'.
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites)
set(suite "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE "#.*" "" line "${line}")
  if(line MATCHES "^([^ ]+)\\.[ ]*$")
    set(suite "${CMAKE_MATCH_1}")
    list(APPEND suites "${suite}")
    set(tests_${suite})
  elseif(line MATCHES "^  ([^ ]+)[ ]*$" AND NOT suite STREQUAL "")
    list(APPEND tests_${suite} "${CMAKE_MATCH_1}")
  endif()
endforeach()

set(content "")
set(names)
set(skip [==[\[  SKIPPED \]]==])
# Adds the ctest test `name`, which runs the tests `filter` picks; one that `skips` shows as
# skipped when its test skips itself.
macro(add_one name filter timeout skips)
  string(APPEND content
    "add_test([==[${name}]==] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${filter}]==])\n"
    "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${WORKING_DIRECTORY}]==]"
    " TIMEOUT ${timeout} ENVIRONMENT [==[HALVEX_TEST_WATCHDOG_SECONDS=${TIMEOUT}")
  if(ENVIRONMENT)
    string(APPEND content ";${ENVIRONMENT}")
  endif()
  string(APPEND content "]==]")
  if(${skips})
    string(APPEND content " SKIP_REGULAR_EXPRESSION [==[${skip}]==]")
  endif()
  string(APPEND content ")\n")
  list(APPEND names "${name}")
endmacro()

foreach(suite IN LISTS suites)
  set(grouped)
  set(alone)
  foreach(test IN LISTS tests_${suite})
    if(NOT SINGLES STREQUAL "" AND "${suite}.${test}" MATCHES "${SINGLES}")
      list(APPEND alone "${suite}.${test}")
    else()
      list(APPEND grouped "${suite}.${test}")
    endif()
  endforeach()
  # A test of its own that skips itself shows as skipped; in a suite's run it passes (a skip
  # pattern there would hide a failure beside it), and the skip report names it with its
  # reason (scripts/skipped-tests.sh).
  foreach(test IN LISTS alone)
    add_one("${test}" "${test}" ${TIMEOUT} TRUE)
  endforeach()
  list(LENGTH grouped count)
  if(count EQUAL 0)
    continue()
  endif()
  set(filter "${suite}.*")
  if(alone)
    list(JOIN alone ":" others)
    string(APPEND filter "-${others}")
  endif()
  math(EXPR timeout "${TIMEOUT} * ${count}")
  add_one("${suite}.*" "${filter}" ${timeout} FALSE)
endforeach()

string(APPEND content "set([==[${TEST_TARGET}_TESTS]==] ")
foreach(name IN LISTS names)
  string(APPEND content "[==[${name}]==] ")
endforeach()
string(APPEND content ")\n")
file(WRITE "${CTEST_FILE}" "${content}")
