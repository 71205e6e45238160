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

# qor_test_folder(<name> LIBS <libs...> [LABELS <labels...>])
# One GoogleTest executable of every test_*.cpp in the current folder. Tests never touch
# the user's own settings or files: the registry, config, data and runtime folders point
# into the build tree.
function(qor_test_folder name)
  cmake_parse_arguments(ARG "" "" "LIBS;LABELS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/test_*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  set(home ${CMAKE_BINARY_DIR}/testhome/${name})
  # Every test process gets a home of its own (tests/isolate.sh): per-user folders, TMPDIR and
  # the registry store never touch the user's own, nor another test's.
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR
    "/bin/sh;${PROJECT_SOURCE_DIR}/tests/isolate.sh;${home};/usr/bin/env;QOR_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data;QOR_INSTALL_DIR=${QOR_INSTALL_DIR};QOR_SCREENSHOT_DIR=${CMAKE_BINARY_DIR}/screenshots")
  if(ARG_LABELS)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "${ARG_LABELS}")
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
  endif()
endfunction()

# Adds each listed subfolder that has a CMakeLists.txt, so that folders can appear as work lands.
function(qor_add_subdirectories)
  foreach(dir ${ARGN})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()

# qor_qt_pch(<target>)
# Precompiles the Qt headers the window code includes everywhere (builds on small CI machines
# spend most of their time in them).
function(qor_qt_pch target)
  target_precompile_headers(${target} PRIVATE
    <QtCore/QString> <QtCore/QObject> <QtGui/QFont> <QtGui/QFontMetrics> <QtGui/QImage> <QtGui/QPainter>
    <QtGui/QPixmap> <QtWidgets/QWidget> <QtWidgets/QApplication> <string> <vector> <functional> <memory>)
endfunction()
