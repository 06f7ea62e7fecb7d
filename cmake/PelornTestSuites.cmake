# Runs after a test executable is linked: lists its GoogleTest suites and
# writes ctest tests into OUT_FILE, each running a few whole suites in one
# process. Starting the program (loading it, the sanitizers, Qt) and the leak
# check at its end cost about a second, which is most of the time of a small
# suite; the suites that run on both database engines take much longer, so
# they go two to a process and the rest eight, which keeps the work spread
# over the cores. A test is named by its suites joined with " + ".
#
# Inputs: TEST_EXE, OUT_FILE, WORK_DIR, TIMEOUT, and EMULATOR (the command
# that sets the test environment, its words separated by "|").
string(REPLACE "|" ";" EMULATOR "${EMULATOR}")
execute_process(
  COMMAND ${EMULATOR} ${TEST_EXE} --gtest_list_tests
  WORKING_DIRECTORY ${WORK_DIR}
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE errors
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${TEST_EXE} --gtest_list_tests failed (${rc}):\n${errors}")
endif()

string(REPLACE "\n" ";" lines "${listing}")
set(suites "")
foreach(line IN LISTS lines)
  # Suite lines start in the first column and end with "." (a typed or
  # parameterised suite adds "  # ..." after it).
  if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    list(APPEND suites "${CMAKE_MATCH_1}")
  endif()
endforeach()
list(REMOVE_DUPLICATES suites)

set(cmd "")
foreach(part IN LISTS EMULATOR)
  string(APPEND cmd " [==[${part}]==]")
endforeach()

set(content "")
set(batch "")
set(batch_size 0)
set(batch_limit 0)
macro(_pelorn_flush_batch)
  if(batch)
    list(JOIN batch " + " test_name)
    list(TRANSFORM batch APPEND ".*" OUTPUT_VARIABLE patterns)
    list(JOIN patterns ":" filter)
    string(APPEND content
      "add_test([==[${test_name}]==]${cmd} [==[${TEST_EXE}]==] [==[--gtest_filter=${filter}]==])\n"
      "set_tests_properties([==[${test_name}]==] PROPERTIES WORKING_DIRECTORY [==[${WORK_DIR}]==] TIMEOUT ${TIMEOUT})\n")
  endif()
  set(batch "")
  set(batch_size 0)
endmacro()

foreach(suite IN LISTS suites)
  if(suite MATCHES "^DISABLED_")
    continue()
  endif()
  if(suite MATCHES "^Engines/")
    set(limit 2)
  else()
    set(limit 8)
  endif()
  if(NOT limit EQUAL batch_limit)
    _pelorn_flush_batch()
    set(batch_limit ${limit})
  endif()
  list(APPEND batch "${suite}")
  math(EXPR batch_size "${batch_size} + 1")
  if(batch_size EQUAL batch_limit)
    _pelorn_flush_batch()
  endif()
endforeach()
_pelorn_flush_batch()
file(WRITE "${OUT_FILE}" "${content}")
