# Run after a test program is linked (qor_discover_tests with QOR_TEST_PER_SUITE on): lists the
# program's tests and writes a ctest file with one test per GoogleTest suite, which runs the
# suite's tests in one process of the program.
#   cmake -D PROGRAM=<file> -D NAME=<target> -D OUTPUT=<file> -D LIMIT=<seconds or empty>
#         -D LABELS=<labels> -D "LAUNCHER=<command...>" -P QorSuiteTests.cmake
# The launcher (the test isolation with its folder and variables) runs the listing and the
# tests, as for every test of the suite.
execute_process(COMMAND ${LAUNCHER} ${PROGRAM} --gtest_list_tests
                OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE status
                TIMEOUT 60)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "listing the tests of ${PROGRAM} failed (${status}):\n${listing}${errors}")
endif()
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(launcher)
foreach(word ${LAUNCHER} ${PROGRAM})
  string(APPEND launcher " [==[${word}]==]")
endforeach()
set(content "")
foreach(line ${lines})
  # A suite's line starts in the first column and ends with its dot (a typed suite has its
  # parameter behind, after "#"); the tests follow, indented. GoogleTest's own first line
  # ("Running main() from ...") has no dot at its end.
  if(NOT line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    continue()
  endif()
  set(suite ${CMAKE_MATCH_1})
  set(test "${NAME}:${suite}.*")
  string(APPEND content "add_test([==[${test}]==]${launcher} [==[--gtest_filter=${suite}.*]==])\n")
  string(APPEND content "set_tests_properties([==[${test}]==] PROPERTIES FIXTURES_REQUIRED qor_user_folders")
  if(LABELS)
    string(APPEND content " LABELS [==[${LABELS}]==]")
  endif()
  if(LIMIT)
    string(APPEND content " TIMEOUT ${LIMIT}")
  endif()
  string(APPEND content ")\n")
endforeach()
if(content STREQUAL "")
  message(FATAL_ERROR "${PROGRAM} lists no test suite:\n${listing}")
endif()
file(WRITE ${OUTPUT} "${content}")
