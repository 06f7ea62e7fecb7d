cmake_minimum_required(VERSION 3.25)
# Runs after a test executable is linked: lists its GoogleTest suites and
# writes ctest tests into OUT_FILE, each running a few whole suites in one
# process. Starting the program (loading it, the sanitizers, Qt) and the leak
# check at its end cost about a second, which is most of the time of a small
# suite; the suites that run on both database engines take much longer, so
# they go two to a process and the rest eight, which keeps the work spread
# over the cores. A test is named by its suites joined with "+": ctest
# keeps each test's running time under its name in a file it splits at
# blanks, and starts the longest tests first only when it can read them back.
#
# Each test carries the labels of its suites (a batch holds suites of the
# same labels): gui, engines, server, processes, or fast for none of them;
# and the label of its program (PROGRAM_LABEL: "data" for pelorn_data_tests).
#
# Inputs: TEST_EXE, OUT_FILE, WORK_DIR, TIMEOUT, EMULATOR (the command that
# sets the test environment, its words separated by "|"), GUI (the program
# shows windows), SERVER_SUITES and PROCESS_SUITES (suites, "|"-separated,
# that use the PostgreSQL test server or start child processes).
string(REPLACE "|" ";" EMULATOR "${EMULATOR}")
string(REPLACE "|" ";" SERVER_SUITES "${SERVER_SUITES}")
string(REPLACE "|" ";" PROCESS_SUITES "${PROCESS_SUITES}")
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
set(suite "")
foreach(line IN LISTS lines)
  # Suite lines start in the first column and end with "." (a typed or
  # parameterised suite adds "  # ..." after it); its tests follow indented.
  if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    set(suite "${CMAKE_MATCH_1}")
    if(NOT DEFINED tests_of_${suite})
      set(tests_of_${suite} 0)
    endif()
    list(APPEND suites "${suite}")
  elseif(suite AND line MATCHES "^  [^ ]")
    math(EXPR tests_of_${suite} "${tests_of_${suite}} + 1")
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
set(batch_labels "")
# Without the running times of an earlier run (a clean build) ctest starts
# the tests by their COST, highest first: a batch's cost is the number of its
# tests, those of the suites run on both engines counted eight times (they
# open a company's data modules on SQLite and over the server's socket; in a
# run on two cores a test of theirs took about eight times as long as one of
# the other suites), so that the longest batches do not start last and keep
# one core busy alone at the end.
macro(_pelorn_flush_batch)
  if(batch)
    list(JOIN batch "+" test_name)
    list(TRANSFORM batch APPEND ".*" OUTPUT_VARIABLE patterns)
    list(JOIN patterns ":" filter)
    set(cost 0)
    foreach(member IN LISTS batch)
      if(member MATCHES "^Engines/")
        math(EXPR cost "${cost} + 8 * ${tests_of_${member}}")
      else()
        math(EXPR cost "${cost} + ${tests_of_${member}}")
      endif()
    endforeach()
    string(APPEND content
      "add_test([==[${test_name}]==]${cmd} [==[${TEST_EXE}]==] [==[--gtest_filter=${filter}]==])\n"
      "set_tests_properties([==[${test_name}]==] PROPERTIES WORKING_DIRECTORY [==[${WORK_DIR}]==] TIMEOUT ${TIMEOUT} COST ${cost} LABELS [==[${batch_labels}]==])\n")
  endif()
  set(batch "")
  set(batch_size 0)
endmacro()

# Suites grouped by their labels, in the order they are listed.
set(groups "")
foreach(suite IN LISTS suites)
  if(suite MATCHES "^DISABLED_")
    continue()
  endif()
  string(REGEX REPLACE "^[^/]*/" "" base "${suite}")
  set(labels "${PROGRAM_LABEL}")
  if(GUI)
    list(APPEND labels gui)
  endif()
  if(suite MATCHES "^Engines/")
    list(APPEND labels engines server)
  elseif(base IN_LIST SERVER_SUITES)
    list(APPEND labels server)
  endif()
  if(base IN_LIST PROCESS_SUITES)
    list(APPEND labels processes)
  endif()
  if(labels STREQUAL PROGRAM_LABEL)
    list(APPEND labels fast)
  endif()
  list(JOIN labels "_" group)
  if(NOT group IN_LIST groups)
    list(APPEND groups ${group})
    set(labels_of_${group} "${labels}")
  endif()
  list(APPEND suites_of_${group} "${suite}")
endforeach()

foreach(group IN LISTS groups)
  set(batch_labels "${labels_of_${group}}")
  foreach(suite IN LISTS suites_of_${group})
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
endforeach()
file(WRITE "${OUT_FILE}" "${content}")
