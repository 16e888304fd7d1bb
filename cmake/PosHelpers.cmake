# Shared precompiled headers: Qt, QCoro and nlohmann dominate compile time. Only the headers most
# sources use: every compilation loads the whole precompiled file, so whole Qt modules here cost
# more (a quarter of a clean build) than parsing the rare header where it is used. qfloat16 is
# here because QTest's comparisons need it complete next to the JSON type.
set(POS_PCH_HEADERS
  <QtCore/QObject> <QtCore/QString> <QtCore/QStringList> <QtCore/QList> <QtCore/QByteArray>
  <QtCore/QDebug> <QtCore/QLoggingCategory> <QtCore/QDateTime> <QtCore/QPointer> <QtCore/QHash>
  <QtCore/QTimer> <QtCore/QFile> <QtCore/QDir> <QtCore/qfloat16.h>
  <QtNetwork/QNetworkAccessManager>
  <QtNetwork/QNetworkReply>
  <nlohmann/json.hpp>
  <QCoroTask>
  <QCoroNetworkReply>
  <optional> <string> <vector> <functional> <memory>)

# Precompiling the same headers once per target cost about a quarter of a clean build. Two hosts
# compile them once each (plain areas; screen areas and tests); every other target reuses the
# host's result. A host links what its users link, so that the compile options (and so the
# precompiled header's validity) match. QtTest stays out: it reads a macro that Qt sets to each
# test's own build folder, which would make one shared header invalid for every other test.
set(POS_WARNINGS -Wall -Wextra -Wno-unused-parameter)
set(_pos_pch_anchor ${CMAKE_CURRENT_LIST_DIR}/pch_anchor.cpp)

add_library(pos_pch_core STATIC ${_pos_pch_anchor})
target_link_libraries(pos_pch_core PUBLIC
  Qt6::Core Qt6::Network QCoro6::Core QCoro6::Network nlohmann_json::nlohmann_json)
target_compile_options(pos_pch_core PRIVATE ${POS_WARNINGS})
target_precompile_headers(pos_pch_core PRIVATE ${POS_PCH_HEADERS})

add_library(pos_pch_ui STATIC ${_pos_pch_anchor})
target_link_libraries(pos_pch_ui PUBLIC pos_pch_core Qt6::Widgets)
target_compile_options(pos_pch_ui PRIVATE ${POS_WARNINGS})
target_precompile_headers(pos_pch_ui PRIVATE ${POS_PCH_HEADERS}
  <QtWidgets/QWidget> <QtWidgets/QLabel> <QtWidgets/QBoxLayout> <QtWidgets/QPushButton>
  <QtWidgets/QLineEdit> <QtGui/QPainter>)
set_target_properties(pos_pch_core pos_pch_ui PROPERTIES AUTOMOC OFF AUTORCC OFF AUTOUIC OFF)

# With Ninja, AUTOMOC does not notice a source added to a globbed list after the first build (its
# "#include "x.moc"" then fails). When a target's source list changes, removing the autogen stamp
# at configure time makes the next build scan again.
function(pos_rerun_automoc_on_new_sources target)
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_sources.txt)
  string(JOIN "\n" now ${ARGN})
  set(before "")
  if(EXISTS ${list_file})
    file(READ ${list_file} before)
  endif()
  if(NOT before STREQUAL now)
    file(WRITE ${list_file} "${now}")
    file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp)
  endif()
endfunction()

# pos_add_library(<name> SOURCES ... [DEPS ...])
# One static library per source area, so that an area under construction never breaks the build
# of another; pos_core gathers them all.
function(pos_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  pos_rerun_automoc_on_new_sources(${name} ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC
    Qt6::Core Qt6::Network QCoro6::Core QCoro6::Network nlohmann_json::nlohmann_json ${ARG_DEPS})
  target_compile_options(${name} PRIVATE ${POS_WARNINGS})
  target_precompile_headers(${name} REUSE_FROM pos_pch_core)
  set_property(GLOBAL APPEND PROPERTY POS_CORE_LIBS ${name})
endfunction()

# pos_add_test(<name> SOURCES ... [LIBS ...])
# One executable per area; each source registers its test classes with POS_TEST_CLASS and the
# shared main runs them all (so a failure anywhere fails the executable).
function(pos_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  pos_rerun_automoc_on_new_sources(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE pos_test_support Qt6::Test ${ARG_LIBS})
  target_compile_options(${name} PRIVATE ${POS_WARNINGS})
  target_precompile_headers(${name} REUSE_FROM pos_pch_ui)
  add_test(NAME ${name} COMMAND ${name})
  if(NOT DEFINED POS_TEST_TIMEOUT)
    set(POS_TEST_TIMEOUT 600)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${POS_TEST_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;POS_TEST_OUTPUT=${CMAKE_BINARY_DIR}/test-output")
endfunction()

# pos_add_ui_library(<name> SOURCES ... [DEPS ...]): a screen area (Widgets allowed).
function(pos_add_ui_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  pos_rerun_automoc_on_new_sources(${name} ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC pos_core Qt6::Widgets ${ARG_DEPS})
  target_compile_options(${name} PRIVATE ${POS_WARNINGS})
  target_precompile_headers(${name} REUSE_FROM pos_pch_ui)
  set_property(GLOBAL APPEND PROPERTY POS_UI_LIBS ${name})
endfunction()
