# Small helpers so that each folder only lists what differs from the common pattern.

# qor_library(<name> [LIBS <libs...>] [SOURCES <extra sources...>])
# A static library of every .cpp in the current folder, included from the source root
# ("foundation/strstore.h").
function(qor_library name)
  cmake_parse_arguments(ARG "" "" "LIBS;SOURCES" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT srcs AND NOT ARG_SOURCES)
    # Nothing compiled yet: keep the target so that dependents still configure.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    if(ARG_LIBS)
      target_link_libraries(${name} INTERFACE ${ARG_LIBS})
    endif()
    return()
  endif()
  add_library(${name} STATIC ${srcs} ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  if(ARG_LIBS)
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  endif()
endfunction()

# qor_isolate(<target> [ENV <NAME=value...>])
# Every run of a test program (the tests, and the listing of them that gtest_discover_tests
# makes at build time) goes through the test isolation (tests/isolate.cpp, QOR_ISOLATE): a home
# of its own under build/testhome/<target> for HOME, the XDG folders, TMPDIR and the registry
# store, removed when the process ends. So neither the build nor the suite touches the user's
# own folders. Call it before gtest_discover_tests (which reads the setting when it is called).
function(qor_isolate target)
  cmake_parse_arguments(ARG "" "" "ENV" ${ARGN})
  set(emulator ${QOR_ISOLATE} ${CMAKE_BINARY_DIR}/testhome/${target}
               QOR_INSTALL_DIR=${QOR_INSTALL_DIR} ${ARG_ENV})
  set_target_properties(${target} PROPERTIES CROSSCOMPILING_EMULATOR "${emulator}")
  # The listing made after the link runs through it.
  add_dependencies(${target} qor_test_isolate)
endfunction()

# qor_test_timeout(<seconds>)
# The time limit of every test of the build that sets none of its own: without one, a test
# that waits for what never comes holds the whole suite. ctest takes this default from
# DartConfiguration.tcl in the build folder, the file the CTest module would write (with the
# dashboard targets the project does not use).
function(qor_test_timeout seconds)
  file(WRITE ${CMAKE_BINARY_DIR}/DartConfiguration.tcl "TimeOut: ${seconds}\n")
endfunction()

# qor_discover_tests(<target> [LABELS <labels...>] [TIMEOUT <seconds>])
# gtest_discover_tests for an isolated test program (qor_isolate), with the properties every
# test of the suite shares: it runs between the snapshot of the user's folders and the check
# that they were left alone (tests/CMakeLists.txt). A window test (label "gui") has the time
# limit QOR_GUI_TEST_TIMEOUT unless TIMEOUT gives the program's own: one that waits for a
# window that never comes costs that, not the whole suite's limit.
# With QOR_TESTS_WITHOUT_WINDOWS off, a program without the label "gui" is left out of the
# build (built only when named as a target) and its tests out of the suite: those are the
# programs the sanitizer build (scripts/sanitize) builds and runs too, so a test command that
# runs both builds need not compile and run them twice. The window tests stay, and with them
# every library the program needs; so do the programs labelled "allocator", whose checks of
# memory use and allocation sizes the sanitizers' allocator does not allow (they skip there).
function(qor_discover_tests target)
  cmake_parse_arguments(ARG "" "TIMEOUT" "LABELS" ${ARGN})
  if(NOT QOR_TESTS_WITHOUT_WINDOWS AND NOT "gui" IN_LIST ARG_LABELS AND NOT "allocator" IN_LIST ARG_LABELS)
    set_target_properties(${target} PROPERTIES EXCLUDE_FROM_ALL ON)
    return()
  endif()
  set(properties FIXTURES_REQUIRED qor_user_folders)
  if(ARG_LABELS)
    list(APPEND properties LABELS "${ARG_LABELS}")
  endif()
  if(ARG_TIMEOUT)
    list(APPEND properties TIMEOUT ${ARG_TIMEOUT})
  elseif("gui" IN_LIST ARG_LABELS AND QOR_GUI_TEST_TIMEOUT)
    list(APPEND properties TIMEOUT ${QOR_GUI_TEST_TIMEOUT})
  endif()
  if(QOR_TEST_PER_SUITE AND NOT "gui" IN_LIST ARG_LABELS)
    qor_discover_suites(${target} "${ARG_LABELS}" "${ARG_TIMEOUT}")
    return()
  endif()
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES ${properties})
endfunction()

# qor_discover_suites(<target> <labels> <time limit>)
# With QOR_TEST_PER_SUITE on (the sanitizer build, scripts/sanitize), a test program without
# windows is one test per GoogleTest suite, which runs the suite's tests in one process
# (cmake/QorSuiteTests.cmake writes them after the link), rather than one process a test.
# Under the sanitizers a process costs 0.1 to 0.2 processor-seconds to start and end (the
# shadow memory, the leak check at the end) whatever its test does: the 1,870 tests without
# windows took 330 s on two cores one process each and 144 s one process a suite. The suite's
# tests still run in a home of their own, as GoogleTest runs them anywhere: in order, one after
# the other, with each test's fixture made anew; a failure names the test in the output.
# Window tests stay one process each: a window left by one test would meet the next.
function(qor_discover_suites target labels limit)
  get_target_property(launcher ${target} CROSSCOMPILING_EMULATOR)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -D PROGRAM=$<TARGET_FILE:${target}> -D NAME=${target} -D OUTPUT=${output}
            "-D LIMIT=${limit}" "-D LABELS=${labels}" "-D LAUNCHER=${launcher}"
            -P ${PROJECT_SOURCE_DIR}/cmake/QorSuiteTests.cmake
    BYPRODUCTS ${output}
    VERBATIM)
  # Until the program is built, one test that fails in its place.
  set(include ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake)
  file(WRITE ${include} "if(EXISTS [==[${output}]==])\n  include([==[${output}]==])\nelse()\n"
                        "  add_test([==[${target}_NOT_BUILT]==] [==[${target}_NOT_BUILT]==])\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include})
endfunction()

# qor_test_folder(<name> LIBS <libs...> [LABELS <labels...>] [TIMEOUT <seconds>] [ALONE <files...>])
# One GoogleTest executable of every test_*.cpp in the current folder, isolated (qor_isolate),
# with the test data folder at hand and screenshots going to build/screenshots. Window tests
# carry the label "gui": they run once more under a real X server (scripts/test), and are
# not built when QOR_GUI is off, nor by default when QOR_GUI_IN_ALL is off (the sanitizer
# build). The programs named in QOR_SANITIZED_WINDOW_TESTS (tests/CMakeLists.txt), and every
# test of their folder, carry the label "sanitized-windows" too. ALONE: files kept out of the
# program's batches (qor_test_unity_build).
function(qor_test_folder name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "LIBS;LABELS;ALONE" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/test_*.cpp)
  if(NOT srcs OR ("gui" IN_LIST ARG_LABELS AND NOT QOR_GUI))
    return()
  endif()
  if("gui" IN_LIST ARG_LABELS)
    # A label of the folder, so that the test standing in for the program until it is built
    # has it too: a build that leaves window programs out (QOR_GUI_IN_ALL off) runs its other
    # tests with -LE gui.
    set_property(DIRECTORY APPEND PROPERTY LABELS gui)
  endif()
  if(name IN_LIST QOR_SANITIZED_WINDOW_TESTS)
    # A label of the folder: ctest gives it to every test there, also to those the test
    # discovery adds at build time.
    set_property(DIRECTORY APPEND PROPERTY LABELS sanitized-windows)
  endif()
  add_executable(${name} ${srcs})
  if("gui" IN_LIST ARG_LABELS AND NOT QOR_GUI_IN_ALL)
    set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL ON)
  endif()
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  qor_test_unity_build(${name} ${ARG_ALONE})
  if(NOT "gui" IN_LIST ARG_LABELS)
    qor_test_pch(${name})
  elseif(NOT QOR_UNITY_TESTS)
    # A window test program compiled a file at a time (the sanitizer build) parses the Qt
    # headers in each: precompiled, the shell's tests took 78 processor-seconds with clang
    # instead of 112. In batches (the gcc build) they are parsed once a batch, and loading
    # gcc's precompiled header (140 MB) cost more than it saved: four programs, 10 batches, on
    # two cores, 130 processor-seconds with it (its 4 headers included), 112 without.
    qor_qt_pch(${name})
  endif()
  if("gui" IN_LIST ARG_LABELS AND TARGET qor_xserver)
    # The harness that drives windows through the X server (tests/xserver.h), and the
    # connection held from the start (tests/xserver_connection.cpp).
    target_link_libraries(${name} PRIVATE qor_xserver qor_xserver_connection)
  endif()
  qor_isolate(${name} ENV QOR_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data
                         QOR_SCREENSHOT_DIR=${CMAKE_BINARY_DIR}/screenshots)
  set(limit)
  if(ARG_TIMEOUT)
    set(limit TIMEOUT ${ARG_TIMEOUT})
  endif()
  qor_discover_tests(${name} LABELS ${ARG_LABELS} ${limit})
endfunction()

# qor_test_unity_build(<target> [<files alone...>])
# With QOR_UNITY_TESTS on, the test program is compiled up to QOR_UNITY_BATCH files at a time
# (one compile of several test files #included in turn): each test file spends most of its
# compile on the same headers (GoogleTest, Qt, the library under test), which a batch parses
# once. Measured on tests/engine, tests/editor/main and tests/components/editor/view (89 test
# files): 419 processor-seconds one by one, 230 in 30 compiles when every file with a name of
# another was alone, 182 in 19 with those files spread over the batches.
# In a batch, the helpers of one file meet those of the others: two of one name are a
# "redefinition" error, or worse, a call that silently takes the other file's helper (a test
# that then tests something else). So the files are put in batches by what they define at file
# scope (a function, type, alias or constant starting in the first column, as the house style
# writes them in an anonymous namespace too): no two files of a batch define the same name,
# and all files of a batch have the same using-directives at file scope. A file is compiled alone when it defines a name that a header under tests/
# defines (another file of its batch may include that header), when it includes the X
# server's headers or a test header that does (their macros Status, None and Bool break the
# Qt headers of the files after it), and when it is named (qor_test_folder's ALONE, for a clash the scan does not see).
# Sources a folder adds besides its test_*.cpp (qor_test_sources) are alone too. gcc's
# -Wsubobject-linkage is left out of batches: it takes every file but the batch's own for a
# header and warns of each fixture in an anonymous namespace.
# The sanitizer build (scripts/sanitize) turns batches off: there every file is compiled and
# its tests run on their own, so that a file that compiles only after another of its batch,
# or a test that passes only with another file's helper, fails there.
function(qor_test_unity_build target)
  if(NOT QOR_UNITY_TESTS)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
  get_property(header_names GLOBAL PROPERTY QOR_TEST_HEADER_NAMES)
  if(NOT header_names)
    file(GLOB_RECURSE headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/*.h)
    list(FILTER headers EXCLUDE REGEX "/tests/data/")
    set(header_names "-")
    set(xlib_headers "X11/|xcb/")
    foreach(header ${headers})
      qor_file_scope_names(${header} names)
      list(APPEND header_names ${names})
      file(STRINGS ${header} xlib REGEX "^#include <(X11|xcb)/" LIMIT_COUNT 1)
      if(xlib)
        get_filename_component(name ${header} NAME)
        string(REPLACE "." "\\." name ${name})
        string(APPEND xlib_headers "|[^>\"]*${name}")
      endif()
    endforeach()
    set_property(GLOBAL PROPERTY QOR_TEST_HEADER_NAMES "${header_names}")
    set_property(GLOBAL PROPERTY QOR_TEST_XLIB_INCLUDES "^#include [<\"](${xlib_headers})")
  endif()
  get_property(xlib_include GLOBAL PROPERTY QOR_TEST_XLIB_INCLUDES)
  set(alone ${ARGN})
  list(TRANSFORM alone PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
  get_target_property(srcs ${target} SOURCES)
  set(batches 0)
  foreach(src ${srcs})
    if(src IN_LIST alone)
      continue()
    endif()
    file(STRINGS ${src} xlib REGEX "${xlib_include}" LIMIT_COUNT 1)
    qor_file_scope_names(${src} names)
    set(clash)
    foreach(name ${names})
      if(name IN_LIST header_names)
        set(clash ${name})
        break()
      endif()
    endforeach()
    if(xlib OR clash)
      continue()
    endif()
    # A using-directive at file scope reaches the files after it in a batch: a batch holds
    # files of the same directives only.
    file(STRINGS ${src} directives REGEX "^using namespace ")
    list(SORT directives)
    string(REPLACE ";" "," directives "${directives}")
    # The first batch with room, the file's directives and none of its names, else a new one.
    set(chosen)
    foreach(batch RANGE ${batches})
      if(batch EQUAL batches)
        break()
      endif()
      list(LENGTH batch_${batch}_files size)
      if(size GREATER_EQUAL QOR_UNITY_BATCH OR NOT "${batch_${batch}_directives}" STREQUAL "${directives}")
        continue()
      endif()
      set(free TRUE)
      foreach(name ${names})
        if(name IN_LIST batch_${batch}_names)
          set(free FALSE)
          break()
        endif()
      endforeach()
      if(free)
        set(chosen ${batch})
        break()
      endif()
    endforeach()
    if("${chosen}" STREQUAL "")
      set(chosen ${batches})
      set(batch_${chosen}_directives "${directives}")
      math(EXPR batches "${batches} + 1")
    endif()
    list(APPEND batch_${chosen}_files ${src})
    list(APPEND batch_${chosen}_names ${names})
    set_source_files_properties(${src} PROPERTIES UNITY_GROUP batch${chosen})
  endforeach()
endfunction()

# qor_file_scope_names(<file> <variable>)
# The names <file> defines or declares at file scope, as far as a line tells: functions,
# types, namespace aliases and constants that start in the first column (macros in capitals
# left out).
function(qor_file_scope_names file variable)
  set(function_line "^[A-Za-z_][^;=()]*[ *&]([A-Za-z_][A-Za-z0-9_]*) *\\(")
  set(type_line "^(struct|class|enum class|enum) +([A-Za-z_][A-Za-z0-9_]*)")
  set(alias_line "^(namespace|using) +([A-Za-z_][A-Za-z0-9_]*) *=")
  set(constant_line "^(static +)?(inline +)?(const|constexpr)[^=(;]*[ *&]([A-Za-z_][A-Za-z0-9_]*) *(=|\\[|\\{)")
  file(STRINGS ${file} lines REGEX "^[A-Za-z_]")
  set(names)
  foreach(line IN LISTS lines)
    if(line MATCHES "${type_line}")
      set(name ${CMAKE_MATCH_2})
    elseif(line MATCHES "${alias_line}")
      set(name ${CMAKE_MATCH_2})
    elseif(line MATCHES "${constant_line}")
      set(name ${CMAKE_MATCH_4})
    elseif(line MATCHES "${function_line}")
      set(name ${CMAKE_MATCH_1})
    else()
      continue()
    endif()
    if(NOT name MATCHES "^[A-Z0-9_]+$" AND NOT name STREQUAL "operator")
      list(APPEND names ${name})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES names)
  set(${variable} ${names} PARENT_SCOPE)
endfunction()

# qor_test_sources(<target> <sources...>)
# Sources of a test program besides its folder's test_*.cpp (shared helpers, stand-in peers):
# compiled alone, never in a batch (qor_test_unity_build), since each is shared with other
# programs whose files define helpers of the same names.
function(qor_test_sources target)
  target_sources(${target} PRIVATE ${ARGN})
  set_source_files_properties(${ARGN} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# qor_test_time_limit(<seconds> <test names...>)
# A time limit of their own for the named tests of the current folder's test programs (window
# tests whose work is large: many program starts, pages of many megabytes). Call it after
# qor_test_folder: the limits are set when ctest reads the folder, after the discovered tests;
# a name no test has is passed over.
function(qor_test_time_limit seconds)
  set(lines "")
  foreach(test ${ARGN})
    string(APPEND lines "set_tests_properties([==[${test}]==] PROPERTIES TIMEOUT ${seconds})\n")
  endforeach()
  # A file per call: a folder with several calls keeps them all.
  get_property(written DIRECTORY PROPERTY QOR_TIME_LIMIT_FILES)
  list(LENGTH written count)
  set(file ${CMAKE_CURRENT_BINARY_DIR}/time_limits_${count}.cmake)
  file(WRITE ${file} "${lines}")
  set_property(DIRECTORY APPEND PROPERTY QOR_TIME_LIMIT_FILES ${file})
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${file})
endfunction()

# qor_gui_folder()
# The first line of the CMakeLists.txt of every folder that holds windows, controls or views
# (Qt Widgets), of its tests folder and of a folder that serves only them: with -DQOR_GUI=OFF
# the folder is skipped. A folder that links a GUI folder's library is a GUI folder too. (A
# macro: its return() leaves the calling CMakeLists.txt.)
# With QOR_GUI_IN_ALL off (the sanitizer build, scripts/sanitize) the folder is configured but
# its targets, and those of its subfolders, are left out of the default target: that build
# covers the code that reads outside input (engine, data readers, object streams) and does not
# grow with the windows, but for the window tests it builds when named
# (qor_sanitized_window_tests, tests/CMakeLists.txt), in the same folder, so that the libraries
# they share with the rest are compiled once. Targets the folder made before this line (a
# library without windows beside the window library) stay in the default target.
macro(qor_gui_folder)
  if(NOT QOR_GUI)
    return()
  endif()
  if(NOT QOR_GUI_IN_ALL)
    get_property(qor_gui_folder_before DIRECTORY PROPERTY BUILDSYSTEM_TARGETS)
    foreach(qor_gui_folder_target IN LISTS qor_gui_folder_before)
      set_target_properties(${qor_gui_folder_target} PROPERTIES EXCLUDE_FROM_ALL OFF)
    endforeach()
    set_property(DIRECTORY PROPERTY EXCLUDE_FROM_ALL ON)
  endif()
endmacro()

# Adds each listed subfolder that has a CMakeLists.txt, so that folders can appear as work lands.
function(qor_add_subdirectories)
  foreach(dir ${ARGN})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()

# qor_qt_pch(<target> [NO_WIDGETS])
# Precompiles the Qt headers the window code includes everywhere (builds on small CI machines
# spend most of their time in them). NO_WIDGETS leaves out the widget headers, for libraries
# that use Qt Gui only (fonts, images) and are built without windows too.
function(qor_qt_pch target)
  cmake_parse_arguments(ARG "NO_WIDGETS" "" "" ${ARGN})
  set(widgets <QtWidgets/QWidget> <QtWidgets/QApplication>)
  if(ARG_NO_WIDGETS)
    set(widgets)
  endif()
  target_precompile_headers(${target} PRIVATE
    <QtCore/QString> <QtCore/QObject> <QtGui/QFont> <QtGui/QFontMetrics> <QtGui/QImage> <QtGui/QPainter>
    <QtGui/QPixmap> ${widgets} <string> <vector> <functional> <memory>)
endfunction()

# qor_test_pch_holder()
# qor_test_pch(<target>)
# With QOR_TEST_PCH on (the sanitizer build, scripts/sanitize: clang, every test file compiled
# on its own) the test programs without windows share one precompiled header of GoogleTest and
# the standard headers the test files include most, built once by the holder target
# qor_test_pch and reused by each program (REUSE_FROM). Parsing those headers is half of a test
# file's compile there. Measured on 8 test files with clang at -O0 under the sanitizers: 4.9
# processor-seconds a file without, 3.1 with; the header itself costs 4.6 once.
# The header is force-included, and it holds system and GoogleTest headers only: a test file
# that leaves out one of those still compiles there (the gcc build, which has no such header,
# still catches it), while the check that each file compiles with our own headers and test
# helpers it includes itself, and passes with its own helpers, stays whole.
# clang refuses a precompiled header made with other options (position-independent code,
# macros it defines): the holder is compiled like a test program (QOR_TEST_COMPILE_OPTIONS,
# GoogleTest's definitions), its header defines no Qt macro (a program's own definitions come
# on top), and every program that reuses it is compiled as position-independent code as the
# holder is (-fPIC, which the programs linking Qt have anyway). Window tests keep their own
# precompiled Qt headers (qor_qt_pch). One header for all, not one per program: each costs the
# 4.6 processor-seconds and some 20 MB.
# Call qor_test_pch_holder once in the tests' folder, before the programs.
function(qor_test_pch_holder)
  if(NOT QOR_TEST_PCH)
    return()
  endif()
  set(source ${CMAKE_CURRENT_BINARY_DIR}/test_pch.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "// The holder of the test programs' precompiled header.\n")
  add_library(qor_test_pch OBJECT ${source})
  target_include_directories(qor_test_pch PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(qor_test_pch PRIVATE GTest::gtest GTest::gmock)
  # Without the header's time in it, a precompiled header the compiler cache hands out serves
  # a new build folder too (whose cmake_pch.hxx is younger).
  target_compile_options(qor_test_pch PRIVATE "SHELL:-Xclang -fno-pch-timestamp")
  target_precompile_headers(qor_test_pch PRIVATE <gtest/gtest.h> <algorithm> <cstddef> <cstdint>
    <cstdio> <cstdlib> <cstring> <fstream> <functional> <map> <memory> <string> <vector>)
endfunction()

function(qor_test_pch target)
  if(NOT QOR_TEST_PCH OR NOT TARGET qor_test_pch)
    return()
  endif()
  target_precompile_headers(${target} REUSE_FROM qor_test_pch)
  target_compile_options(${target} PRIVATE -fPIC)
endfunction()

# qor_test_build_settings(<folder>)
# Test programs are built for speed of building, not of running: the suite spends far longer
# compiling them than running them. Every target made under <folder> (the test programs of
# qor_test_folder, those made by hand, the X server harness, the modules the tests load) is
# compiled with QOR_TEST_COMPILE_OPTIONS (-O0 -g1: a failure still shows file and line), except
# in a Debug build. Optimising the window tests' batches in the gcc build cost a fifth of their
# compile (5 batches: 99.6 processor-seconds at -O1, 80.8 at -O0); what it bought was the
# warnings gcc gives only when it optimises (a variable maybe used uninitialised). The fuzz
# targets keep the build's flags: they fuzz for a fixed time, and every run counts. Product
# code, the program and the benchmarks (also the test sources a benchmark compiles) are not
# touched. Call it last in <folder>'s CMakeLists.txt.
# (Precompiling GoogleTest for every test program saved little, cost 90 to 230 MB a program,
# and made gcc 12 report false array-bounds errors from the standard headers at -O1.)
function(qor_test_build_settings folder)
  set(dirs ${folder})
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
    if(dir MATCHES "/fuzz$")
      continue()
    endif()
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${targets})
      get_target_property(type ${target} TYPE)
      if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|OBJECT_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY)$")
        continue()
      endif()
      foreach(option ${QOR_TEST_COMPILE_OPTIONS})
        target_compile_options(${target} PRIVATE $<$<NOT:$<CONFIG:Debug>>:${option}>)
      endforeach()
    endforeach()
  endwhile()
endfunction()

# qor_write_target_map(<file>)
# Writes, for every target the build defines, its type, its sources and the libraries it links
# (directly and through its interface), one line each: "target NAME TYPE", "source PATH",
# "link NAME", "interface NAME". The layering check (scripts/check-layers) reads it to tell
# which library a header belongs to and whether a file's library links it. Call it last.
function(qor_write_target_map file)
  set(lines "")
  set(dirs ${PROJECT_SOURCE_DIR})
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${targets})
      get_target_property(type ${target} TYPE)
      string(APPEND lines "target ${target} ${type}\n")
      foreach(property SOURCES LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
        get_target_property(values ${target} ${property})
        if(NOT values)
          continue()
        endif()
        set(kind link)
        if(property STREQUAL "SOURCES")
          set(kind source)
        elseif(property STREQUAL "INTERFACE_LINK_LIBRARIES")
          set(kind interface)
        endif()
        foreach(value ${values})
          if(kind STREQUAL "source" AND NOT IS_ABSOLUTE "${value}")
            get_target_property(source_dir ${target} SOURCE_DIR)
            set(value ${source_dir}/${value})
          endif()
          string(APPEND lines "${kind} ${value}\n")
        endforeach()
      endforeach()
    endforeach()
  endwhile()
  file(WRITE ${file}.part "${lines}")
  file(COPY_FILE ${file}.part ${file} ONLY_IF_DIFFERENT)
  file(REMOVE ${file}.part)
endfunction()

# qor_function_sections(<target>)
# Every function of the static libraries <target> links (the program's own code) in a section of
# its own, so that the link can lay out the functions a start runs side by side
# (editor/main/startup-layout.ld). Code that is not linked into <target> (the tests' own, the
# engine library's) keeps one section per file. Not in the sanitizer builds (QOR_SANITIZE,
# QOR_FUZZ), whose program is never timed.
function(qor_function_sections target)
  if(QOR_SANITIZE OR QOR_FUZZ)
    return()
  endif()
  set(todo ${target})
  set(seen)
  while(todo)
    list(POP_FRONT todo t)
    if(NOT TARGET ${t} OR t IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${t})
    get_target_property(imported ${t} IMPORTED)
    if(imported)
      continue()
    endif()
    get_target_property(type ${t} TYPE)
    if(type STREQUAL "STATIC_LIBRARY" OR type STREQUAL "EXECUTABLE")
      target_compile_options(${t} PRIVATE -ffunction-sections)
    endif()
    foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
      get_target_property(libs ${t} ${property})
      if(libs)
        list(APPEND todo ${libs})
      endif()
    endforeach()
  endwhile()
endfunction()
