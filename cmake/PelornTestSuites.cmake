# Runs after a test executable is linked: lists its GoogleTest suites and
# writes one ctest test per suite into OUT_FILE. A suite runs in one process,
# so its tests share the cost of starting the program (Qt, the sanitizers),
# which is most of the time of a small test.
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

set(content "")
foreach(suite IN LISTS suites)
  if(suite MATCHES "^DISABLED_")
    continue()
  endif()
  set(cmd "")
  foreach(part IN LISTS EMULATOR)
    string(APPEND cmd " [==[${part}]==]")
  endforeach()
  string(APPEND content
    "add_test([==[${suite}]==]${cmd} [==[${TEST_EXE}]==] [==[--gtest_filter=${suite}.*]==])\n"
    "set_tests_properties([==[${suite}]==] PROPERTIES WORKING_DIRECTORY [==[${WORK_DIR}]==] TIMEOUT ${TIMEOUT})\n")
endforeach()
file(WRITE "${OUT_FILE}" "${content}")
