# One function per kind of target. Sources are listed explicitly by callers.

if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
  set(CMAKE_BUILD_TYPE Debug CACHE STRING "" FORCE)
endif()

# Unity builds: each library and test program compiles its sources in
# batches, so the headers every file includes and the templates they
# instantiate are compiled once per batch instead of once per file. Turn it
# off to compile each file on its own while editing one of them.
option(PELORN_UNITY "Compile sources in unity batches" ON)
set(PELORN_UNITY_BATCH 24 CACHE STRING "Source files per unity batch")
if(PELORN_UNITY)
  # In a batch every source is an included file, and GCC then warns about a
  # class whose base or member is private to its file (a test fixture in an
  # anonymous namespace, say), which is sound in a source file. The warning
  # stays on in builds of single files.
  add_compile_options(-Wno-subobject-linkage)
endif()

# Debug information of Debug builds: "line" (line tables only, -g1: enough for
# the sanitizers' reports and stack traces, a fraction of the size to write and
# link) or "full" (-g, for stepping through with a debugger).
set(PELORN_DEBUG_INFO line CACHE STRING "Debug information in Debug builds: line or full")
set_property(CACHE PELORN_DEBUG_INFO PROPERTY STRINGS line full)
if(PELORN_DEBUG_INFO STREQUAL "line")
  set(CMAKE_C_FLAGS_DEBUG "-g1")
  set(CMAKE_CXX_FLAGS_DEBUG "-g1")
elseif(PELORN_DEBUG_INFO STREQUAL "full")
  set(CMAKE_C_FLAGS_DEBUG "-g")
  set(CMAKE_CXX_FLAGS_DEBUG "-g")
else()
  message(FATAL_ERROR "PELORN_DEBUG_INFO must be line or full, not ${PELORN_DEBUG_INFO}")
endif()

find_program(PELORN_CCACHE ccache)
if(PELORN_CCACHE)
  # Precompiled headers and ccache need these sloppiness settings to hit;
  # paths relative to the source folder let a fresh clone reuse the cache.
  set(CMAKE_CXX_COMPILER_LAUNCHER
      ${CMAKE_COMMAND} -E env
      CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
      CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=1
      ${PELORN_CCACHE})
  set(CMAKE_C_COMPILER_LAUNCHER ${CMAKE_CXX_COMPILER_LAUNCHER})
endif()

set(CMAKE_AUTOMOC ON)
set(CMAKE_AUTORCC ON)
set(CMAKE_AUTOUIC OFF)
# No library generates headers that another one compiles: a library's moc run
# and its sources need not wait until the libraries it links are built, only
# the programs' links do. Without this the libraries build one after another.
set(CMAKE_AUTOGEN_ORIGIN_DEPENDS OFF)
set(CMAKE_OPTIMIZE_DEPENDENCIES ON)

add_compile_options(-Wall -Wextra)
# GCC collects its garbage from the first 128 MB of heap on; a unity batch of
# our sources, instrumented by the sanitizers, grows to over a gigabyte and
# spent a tenth of its compile time in collections that free little. Starting
# them at 512 MB cuts the CPU time of the largest batches by 10 to 17 per cent
# for about 5 per cent more peak memory; the code generated is the same.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(PELORN_GCC_MIN_HEAP 524288 CACHE STRING "GCC's heap size (kB) before its first garbage collection")
  add_compile_options(--param=ggc-min-heapsize=${PELORN_GCC_MIN_HEAP})
endif()
if(PELORN_WERROR)
  add_compile_options(-Werror)
endif()
# The LLVM linker links the large test programs several times faster.
include(CheckLinkerFlag)
check_linker_flag(CXX "-fuse-ld=lld" PELORN_HAVE_LLD)
if(PELORN_HAVE_LLD)
  add_link_options(-fuse-ld=lld)
endif()

if(PELORN_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# UndefinedBehaviorSanitizer doubles the size of the code it instruments and
# takes about a quarter of its compile time; its `vptr` check alone about a
# sixth. It stays whole in the libraries below the windows, which read the
# outside files and do the arithmetic, and the tests run that code
# instrumented. The window libraries, which hold no rules, and the test code
# itself are built with AddressSanitizer only (PELORN_SANITIZE_UB=core);
# PELORN_SANITIZE_UB=all keeps UBSan everywhere.
set(PELORN_SANITIZE_UB core CACHE STRING "UBSan in sanitized builds: core (libraries below the windows) or all")
set_property(CACHE PELORN_SANITIZE_UB PROPERTY STRINGS core all)
if(NOT PELORN_SANITIZE_UB MATCHES "^(core|all)$")
  message(FATAL_ERROR "PELORN_SANITIZE_UB must be core or all, not ${PELORN_SANITIZE_UB}")
endif()
set(PELORN_OUTER_SANITIZE_OPTIONS "")
if(PELORN_SANITIZE AND PELORN_SANITIZE_UB STREQUAL "core")
  set(PELORN_OUTER_SANITIZE_OPTIONS -fno-sanitize=undefined)
endif()
# AddressSanitizer checks every load and store either by code inlined at the
# access or by a call into its runtime; the check is the same. Inlined checks
# make large functions of many accesses (an EXPECT at -O0 is one) slow to
# compile: in the window libraries and the test code the calls cut a quarter
# of the compile time, as much as leaving AddressSanitizer out of them would.
# The libraries below the windows, whose loops the tests spend their time in,
# keep the inlined checks (PELORN_SANITIZE_OUTLINE=OFF inlines them everywhere).
option(PELORN_SANITIZE_OUTLINE "AddressSanitizer's checks called, not inlined, in the windows and the test code" ON)
if(PELORN_SANITIZE AND PELORN_SANITIZE_OUTLINE)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    list(APPEND PELORN_OUTER_SANITIZE_OPTIONS --param=asan-instrumentation-with-call-threshold=0)
  else()
    list(APPEND PELORN_OUTER_SANITIZE_OPTIONS "SHELL:-mllvm -asan-instrumentation-with-call-threshold=0")
  endif()
endif()
# The test code itself (the test programs and their fixtures) checks its heap
# and global accesses with AddressSanitizer but puts no guard zones around its
# own stack variables: at -O0 every temporary of an EXPECT gets them, which
# costs a fifth of the compile time of a test batch. The libraries keep them,
# and the heap of the whole program stays checked (PELORN_SANITIZE_TEST_STACK=ON
# guards the test code's stack too).
option(PELORN_SANITIZE_TEST_STACK "AddressSanitizer's stack checks in the test code" OFF)
set(PELORN_TEST_SANITIZE_OPTIONS ${PELORN_OUTER_SANITIZE_OPTIONS})
if(PELORN_SANITIZE AND NOT PELORN_SANITIZE_TEST_STACK)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    list(APPEND PELORN_TEST_SANITIZE_OPTIONS --param=asan-stack=0 -fno-sanitize-address-use-after-scope)
  else()
    list(APPEND PELORN_TEST_SANITIZE_OPTIONS "SHELL:-mllvm -asan-stack=0" -fno-sanitize-address-use-after-scope)
  endif()
endif()

# Optimization of sanitized Debug builds (the test build of `make test`): O0,
# Og or O1. The sanitizers' checks make code at -O0 several times slower than
# at -O1, which AddressSanitizer recommends and which keeps its reports and
# stack traces exact (no sibling calls, frame pointers kept).
set(PELORN_SANITIZE_OPT O0 CACHE STRING "Optimization of sanitized Debug builds: O0, Og or O1")
set_property(CACHE PELORN_SANITIZE_OPT PROPERTY STRINGS O0 Og O1)
if(NOT PELORN_SANITIZE_OPT MATCHES "^(O0|Og|O1)$")
  message(FATAL_ERROR "PELORN_SANITIZE_OPT must be O0, Og or O1, not ${PELORN_SANITIZE_OPT}")
endif()
if(PELORN_SANITIZE AND NOT PELORN_SANITIZE_OPT STREQUAL "O0")
  add_compile_options($<$<CONFIG:Debug>:-${PELORN_SANITIZE_OPT}>)
endif()

# Headers every target compiles through a precompiled header. There is one
# precompiled header per kind of target, made once by a target of its own and
# reused by every target of that kind (they share the compile options; the
# compiler refuses a header made with others, and -Winvalid-pch says so).
set(PELORN_PCH_CORE
  <QtCore/QString> <QtCore/QStringList> <QtCore/QVariant> <QtCore/QDateTime>
  <QtCore/QDir> <QtCore/QFile> <QtCore/QFileInfo> <QtCore/QHash> <QtCore/QObject>
  <algorithm> <functional> <memory> <optional> <stdexcept> <string> <vector>)
set(PELORN_PCH_WIDGETS ${PELORN_PCH_CORE}
  <QtWidgets/QWidget> <QtWidgets/QDialog> <QtWidgets/QMessageBox> <QtWidgets/QApplication>)
set(PELORN_PCH_TEST <gtest/gtest.h> <gmock/gmock.h>)

set(_PELORN_GUI_LIBS Qt6::Gui Qt6::Widgets Qt6::PrintSupport Qt6::OpenGL Qt6::OpenGLWidgets)

# Makes the targets that hold the shared precompiled headers. Called once
# the packages are found.
function(pelorn_add_precompiled_headers)
  set(source ${PROJECT_SOURCE_DIR}/cmake/PelornPch.cpp)
  add_library(pelorn_pch_core OBJECT ${source})
  target_link_libraries(pelorn_pch_core PRIVATE Qt6::Core)
  target_precompile_headers(pelorn_pch_core PRIVATE ${PELORN_PCH_CORE})
  add_library(pelorn_pch_widgets OBJECT ${source})
  target_link_libraries(pelorn_pch_widgets PRIVATE Qt6::Core Qt6::Gui Qt6::Widgets)
  target_precompile_headers(pelorn_pch_widgets PRIVATE ${PELORN_PCH_WIDGETS})
  if(PELORN_TESTS)
    add_library(pelorn_pch_test_core OBJECT ${source})
    target_link_libraries(pelorn_pch_test_core PRIVATE Qt6::Core GTest::gtest GTest::gmock)
    target_precompile_headers(pelorn_pch_test_core PRIVATE ${PELORN_PCH_CORE} ${PELORN_PCH_TEST})
    add_library(pelorn_pch_test_widgets OBJECT ${source})
    target_link_libraries(pelorn_pch_test_widgets PRIVATE Qt6::Core Qt6::Gui Qt6::Widgets GTest::gtest GTest::gmock)
    target_precompile_headers(pelorn_pch_test_widgets PRIVATE ${PELORN_PCH_WIDGETS} ${PELORN_PCH_TEST})
  endif()
  foreach(pch pelorn_pch_core pelorn_pch_widgets pelorn_pch_test_core pelorn_pch_test_widgets)
    if(TARGET ${pch})
      set_target_properties(${pch} PROPERTIES AUTOMOC OFF AUTORCC OFF)
    endif()
  endforeach()
  # The window and test headers are compiled as the targets that reuse them.
  target_compile_options(pelorn_pch_widgets PRIVATE ${PELORN_OUTER_SANITIZE_OPTIONS})
  foreach(pch pelorn_pch_test_core pelorn_pch_test_widgets)
    if(TARGET ${pch})
      target_compile_options(${pch} PRIVATE ${PELORN_TEST_SANITIZE_OPTIONS})
    endif()
  endforeach()
endfunction()

# Moc runs only for targets that have something for it: a target whose
# sources, and the headers next to them that AUTOMOC would scan (X.h and
# X_p.h of X.cpp), declare no Q_OBJECT, Q_GADGET or Q_NAMESPACE and include
# no generated moc file gets no moc step and no empty moc object; most
# libraries and test programs have none, and on a clean build each empty
# object cost seconds of loading the precompiled header.
function(_pelorn_automoc target)
  set(needs FALSE)
  foreach(src IN LISTS ARGN)
    get_filename_component(path ${src} ABSOLUTE)
    get_filename_component(dir ${path} DIRECTORY)
    get_filename_component(base ${path} NAME_WE)
    foreach(file IN ITEMS ${path} ${dir}/${base}.h ${dir}/${base}_p.h)
      if(NOT needs AND file MATCHES "\\.(cpp|h)$" AND EXISTS ${file})
        file(STRINGS ${file} hits REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE|#[ \t]*include[ \t]*[<\"](moc_[^>\"]*|[^>\"]*\\.moc)[>\"]")
        if(hits)
          set(needs TRUE)
        endif()
      endif()
    endforeach()
  endforeach()
  if(NOT needs)
    set_target_properties(${target} PROPERTIES AUTOMOC OFF)
  endif()
endfunction()

function(_pelorn_unity target)
  set_target_properties(${target} PROPERTIES
    UNITY_BUILD ${PELORN_UNITY}
    UNITY_BUILD_MODE BATCH
    UNITY_BUILD_BATCH_SIZE ${PELORN_UNITY_BATCH})
endfunction()

function(_pelorn_check_core_links target)
  foreach(lib IN LISTS ARGN)
    get_property(window_targets GLOBAL PROPERTY PELORN_WINDOW_TARGETS)
    if(lib IN_LIST _PELORN_GUI_LIBS OR lib MATCHES "_forms$" OR lib IN_LIST window_targets)
      message(FATAL_ERROR "${target} builds without a display and may not link ${lib}")
    endif()
  endforeach()
endfunction()

# The headers and sources of a library below the windows include no header of
# Qt Gui, Widgets or PrintSupport: the library's include folders do not reach
# those modules, but their headers are also found through Qt's common folder
# ("QtGui/QColor"), which this check closes.
function(_pelorn_check_core_includes target)
  file(GLOB files ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(file IN LISTS files)
    file(STRINGS ${file} hits REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](Qt(Gui|Widgets|PrintSupport|OpenGL|OpenGLWidgets)/|QtWidgets|QtGui)")
    if(hits)
      message(FATAL_ERROR "${target} builds without a display, but ${file} includes a window header: ${hits}")
    endif()
  endforeach()
endfunction()

# True (in `out`) when one of the libraries is a window library or Qt's GUI.
function(_pelorn_links_gui out)
  set(gui FALSE)
  foreach(lib IN LISTS ARGN)
    get_property(window_targets GLOBAL PROPERTY PELORN_WINDOW_TARGETS)
    if(lib IN_LIST _PELORN_GUI_LIBS OR lib MATCHES "_forms$" OR lib IN_LIST window_targets
       OR lib STREQUAL "Qt6::Test" OR lib STREQUAL "pelorn_qt_test")
      set(gui TRUE)
    endif()
  endforeach()
  set(${out} ${gui} PARENT_SCOPE)
endfunction()

# Every library of the program, with its folder and sources, for the check
# that includes follow the library order (tests/architecture).
function(_pelorn_record_library name)
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(names "")
  foreach(src IN LISTS ARGN)
    get_filename_component(base ${src} NAME)
    list(APPEND names ${base})
  endforeach()
  string(REPLACE ";" " " names "${names}")
  set_property(GLOBAL APPEND PROPERTY PELORN_LIBRARY_LINES "${name}\t${folder}\t${names}")
endfunction()

# pelorn_add_library(<name> SOURCES ... [PUBLIC_LINKS ...] [PRIVATE_LINKS ...])
# A library below the windows: Qt Core and our own libraries only.
function(pelorn_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_LINKS;PRIVATE_LINKS" ${ARGN})
  _pelorn_record_library(${name} ${ARG_SOURCES})
  _pelorn_check_core_links(${name} ${ARG_PUBLIC_LINKS} ${ARG_PRIVATE_LINKS})
  add_library(${name} STATIC ${ARG_SOURCES})
  _pelorn_automoc(${name} ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC Qt6::Core ${ARG_PUBLIC_LINKS} PRIVATE ${ARG_PRIVATE_LINKS})
  target_precompile_headers(${name} REUSE_FROM pelorn_pch_core)
  _pelorn_unity(${name})
  _pelorn_check_core_includes(${name})
endfunction()

# pelorn_add_paint_library(<name> SOURCES ... [PUBLIC_LINKS ...] [PRIVATE_LINKS ...])
# A library that paints without windows (onto PDF writers and images): Qt
# Gui, never Widgets or PrintSupport, and no window library.
function(pelorn_add_paint_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_LINKS;PRIVATE_LINKS" ${ARGN})
  _pelorn_record_library(${name} ${ARG_SOURCES})
  foreach(lib IN LISTS ARG_PUBLIC_LINKS ARG_PRIVATE_LINKS)
    get_property(window_targets GLOBAL PROPERTY PELORN_WINDOW_TARGETS)
    if((lib IN_LIST _PELORN_GUI_LIBS AND NOT lib STREQUAL "Qt6::Gui") OR lib MATCHES "_forms$"
       OR lib IN_LIST window_targets)
      message(FATAL_ERROR "${name} paints without windows and may not link ${lib}")
    endif()
  endforeach()
  file(GLOB files ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(file IN LISTS files)
    file(STRINGS ${file} hits REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](Qt(Widgets|PrintSupport|OpenGLWidgets)/|QtWidgets|QtPrintSupport)")
    if(hits)
      message(FATAL_ERROR "${name} paints without windows, but ${file} includes a window header: ${hits}")
    endif()
  endforeach()
  add_library(${name} STATIC ${ARG_SOURCES})
  _pelorn_automoc(${name} ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC Qt6::Core Qt6::Gui ${ARG_PUBLIC_LINKS} PRIVATE ${ARG_PRIVATE_LINKS})
  target_precompile_headers(${name} REUSE_FROM pelorn_pch_core)
  _pelorn_unity(${name})
endfunction()

# pelorn_add_forms(<name> SOURCES ... [PUBLIC_LINKS ...] [PRIVATE_LINKS ...])
# A library of windows: may link Qt Widgets.
function(pelorn_add_forms name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_LINKS;PRIVATE_LINKS" ${ARGN})
  _pelorn_record_library(${name} ${ARG_SOURCES})
  add_library(${name} STATIC ${ARG_SOURCES})
  _pelorn_automoc(${name} ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC Qt6::Core Qt6::Gui Qt6::Widgets ${ARG_PUBLIC_LINKS}
                        PRIVATE ${ARG_PRIVATE_LINKS})
  target_precompile_headers(${name} REUSE_FROM pelorn_pch_widgets)
  target_compile_options(${name} PRIVATE ${PELORN_OUTER_SANITIZE_OPTIONS})
  _pelorn_unity(${name})
  set_property(GLOBAL APPEND PROPERTY PELORN_WINDOW_TARGETS ${name})
endfunction()

# pelorn_add_test_support(<name> SOURCES ... LINKS ...)
# Code several test programs share (fixtures, loopback servers, recording
# message boxes), compiled once as a library of its own.
function(pelorn_add_test_support name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  list(TRANSFORM ARG_LINKS REPLACE "^Qt6::Test$" pelorn_qt_test)
  add_library(${name} STATIC ${ARG_SOURCES})
  _pelorn_automoc(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PUBLIC ${ARG_LINKS} GTest::gtest GTest::gmock)
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  target_compile_options(${name} PRIVATE ${PELORN_TEST_SANITIZE_OPTIONS})
  _pelorn_links_gui(gui Qt6::Core ${ARG_LINKS})
  if(gui)
    target_link_libraries(${name} PUBLIC Qt6::Widgets)
    target_precompile_headers(${name} REUSE_FROM pelorn_pch_test_widgets)
    set_property(GLOBAL APPEND PROPERTY PELORN_WINDOW_TARGETS ${name})
  else()
    target_precompile_headers(${name} REUSE_FROM pelorn_pch_test_core)
  endif()
  _pelorn_unity(${name})
endfunction()

# pelorn_add_test(<name> SOURCES ... LINKS ...)
# One GoogleTest executable per library; windows run on the offscreen platform.
# ctest runs a few whole suites per process (cmake/PelornTestSuites.cmake
# lists the suites when the executable is linked) and labels them:
#   gui        the program links windows (runs on the offscreen platform)
#   engines    a suite run on both engines (instantiated as "Engines/...")
#   server     a suite that uses the PostgreSQL test server
#   processes  a suite that starts child processes
#   fast       none of these
# and the name of its program ("data" for pelorn_data_tests), so that the
# tests of one library run alone: ctest -L '^data$'.
# A suite's server and process use is read from the source file that
# defines it: a file naming the test server (PELORN_TEST_PG, TestServer(),
# testServer()) or a child process (QProcess, fork, posix_spawn, the kill
# loops' StartChildJob and StartSelf).
function(pelorn_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  list(TRANSFORM ARG_LINKS REPLACE "^Qt6::Test$" pelorn_qt_test)
  add_executable(${name} ${ARG_SOURCES})
  _pelorn_automoc(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LINKS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  target_compile_options(${name} PRIVATE ${PELORN_TEST_SANITIZE_OPTIONS})
  # A test program is linked at a fixed address: as a position-independent
  # executable of a sanitized build the loader applies over a million
  # relocations each time it, or a child process it starts, is run: a third
  # of the start-up time.
  target_link_options(${name} PRIVATE -no-pie)
  _pelorn_links_gui(gui ${ARG_LINKS})
  if(gui)
    target_link_libraries(${name} PRIVATE Qt6::Widgets)
    target_precompile_headers(${name} REUSE_FROM pelorn_pch_test_widgets)
  else()
    target_precompile_headers(${name} REUSE_FROM pelorn_pch_test_core)
  endif()
  _pelorn_unity(${name})

  # Suites that use the server or child processes, from their source files.
  set(server_suites "")
  set(process_suites "")
  foreach(src IN LISTS ARG_SOURCES)
    get_filename_component(path ${src} ABSOLUTE)
    if(NOT path MATCHES "\\.cpp$" OR NOT EXISTS ${path})
      continue()
    endif()
    file(READ ${path} text)
    string(REGEX MATCHALL "TEST(_F|_P)?\\([ \n]*[A-Za-z0-9_]+" heads "${text}")
    set(file_suites "")
    foreach(head IN LISTS heads)
      string(REGEX REPLACE "^TEST(_F|_P)?\\([ \n]*" "" suite "${head}")
      list(APPEND file_suites ${suite})
    endforeach()
    if(text MATCHES "PELORN_TEST_PG|TestServer\\(\\)|testServer\\(\\)")
      list(APPEND server_suites ${file_suites})
    endif()
    if(text MATCHES "QProcess|fork\\(\\)|posix_spawn|StartChildJob|StartSelf")
      list(APPEND process_suites ${file_suites})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES server_suites)
  list(REMOVE_DUPLICATES process_suites)
  string(REPLACE ";" "|" server_arg "${server_suites}")
  string(REPLACE ";" "|" process_arg "${process_suites}")

  string(REGEX REPLACE "^pelorn_(.*)_tests$" "\\1" program_label ${name})

  # A small quarantine of freed memory still catches a use after free of
  # the recent blocks; the default one costs a third of a suite's time in
  # fresh pages.
  set(emulator ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
      LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp
      ASAN_OPTIONS=quarantine_size_mb=16)
  set(suites_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake)
  string(REPLACE ";" "|" emulator_arg "${emulator}")
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND ${CMAKE_COMMAND}
      "-DEMULATOR=${emulator_arg}"
      -DTEST_EXE=$<TARGET_FILE:${name}>
      -DOUT_FILE=${suites_file}
      -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}
      -DTIMEOUT=600
      -DGUI=${gui}
      -DPROGRAM_LABEL=${program_label}
      "-DSERVER_SUITES=${server_arg}"
      "-DPROCESS_SUITES=${process_arg}"
      -P ${PROJECT_SOURCE_DIR}/cmake/PelornTestSuites.cmake
    BYPRODUCTS ${suites_file}
    VERBATIM)
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_include.cmake)
  file(WRITE ${include_file}
    "if(EXISTS [==[${suites_file}]==])\n"
    "  include([==[${suites_file}]==])\n"
    "else()\n"
    "  add_test([==[${name}_NOT_BUILT]==] [==[${name}_NOT_BUILT]==])\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()

# pelorn_add_bench(<name> SOURCES ... LINKS ...)
# `make bench` runs every program made here.
function(pelorn_add_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LINKS} benchmark::benchmark)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench)
endfunction()
