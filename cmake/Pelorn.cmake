# One function per kind of target. Sources are listed explicitly by callers.

if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
  set(CMAKE_BUILD_TYPE Debug CACHE STRING "" FORCE)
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

add_compile_options(-Wall -Wextra)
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

# Headers every library compiles through a precompiled header.
set(PELORN_PCH_CORE
  <QtCore/QString> <QtCore/QStringList> <QtCore/QVariant> <QtCore/QDateTime>
  <QtCore/QDir> <QtCore/QFile> <QtCore/QFileInfo> <QtCore/QHash> <QtCore/QObject>
  <algorithm> <functional> <memory> <optional> <stdexcept> <string> <vector>)
set(PELORN_PCH_WIDGETS ${PELORN_PCH_CORE}
  <QtWidgets/QWidget> <QtWidgets/QDialog> <QtWidgets/QMessageBox> <QtWidgets/QApplication>)

set(_PELORN_GUI_LIBS Qt6::Gui Qt6::Widgets Qt6::PrintSupport Qt6::OpenGL Qt6::OpenGLWidgets)

function(_pelorn_check_core_links target)
  foreach(lib IN LISTS ARGN)
    if(lib IN_LIST _PELORN_GUI_LIBS OR lib MATCHES "_forms$")
      message(FATAL_ERROR "${target} builds without a display and may not link ${lib}")
    endif()
  endforeach()
endfunction()

# pelorn_add_library(<name> SOURCES ... [PUBLIC_LINKS ...] [PRIVATE_LINKS ...])
# A library below the windows: Qt Core and our own libraries only.
function(pelorn_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_LINKS;PRIVATE_LINKS" ${ARGN})
  _pelorn_check_core_links(${name} ${ARG_PUBLIC_LINKS} ${ARG_PRIVATE_LINKS})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC Qt6::Core ${ARG_PUBLIC_LINKS} PRIVATE ${ARG_PRIVATE_LINKS})
  target_precompile_headers(${name} PRIVATE ${PELORN_PCH_CORE})
endfunction()

# pelorn_add_forms(<name> SOURCES ... [PUBLIC_LINKS ...] [PRIVATE_LINKS ...])
# A library of windows: may link Qt Widgets.
function(pelorn_add_forms name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_LINKS;PRIVATE_LINKS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC Qt6::Core Qt6::Gui Qt6::Widgets ${ARG_PUBLIC_LINKS}
                        PRIVATE ${ARG_PRIVATE_LINKS})
  target_precompile_headers(${name} PRIVATE ${PELORN_PCH_WIDGETS})
endfunction()

# pelorn_add_test(<name> SOURCES ... LINKS ...)
# One GoogleTest executable per library; windows run on the offscreen platform.
# Each test suite is one ctest test (cmake/PelornTestSuites.cmake lists the
# suites when the executable is linked).
function(pelorn_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  list(TRANSFORM ARG_LINKS REPLACE "^Qt6::Test$" pelorn_qt_test)
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LINKS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  target_precompile_headers(${name} PRIVATE ${PELORN_PCH_CORE} <gtest/gtest.h>)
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
function(pelorn_add_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LINKS} benchmark::benchmark)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
endfunction()
