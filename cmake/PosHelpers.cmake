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

set(POS_PCH_UI_HEADERS ${POS_PCH_HEADERS}
  <QtWidgets/QWidget> <QtWidgets/QLabel> <QtWidgets/QBoxLayout> <QtWidgets/QPushButton>
  <QtWidgets/QLineEdit> <QtGui/QPainter>)

# Precompiling the same headers once per target cost about a quarter of a clean build. Three hosts
# compile them once each (plain areas; screen areas and programs; tests); every other target
# reuses the host's result. A host links what its users link, so that the compile options (and so
# the precompiled header's validity) match. The tests' host adds QtTest, which every test file
# includes and which took each test a few CPU-seconds to parse.
set(POS_WARNINGS -Wall -Wextra -Wno-unused-parameter)
if(POS_WERROR)
  list(APPEND POS_WARNINGS -Werror)
endif()
set(_pos_pch_anchor ${CMAKE_CURRENT_LIST_DIR}/pch_anchor.cpp)

add_library(pos_pch_core STATIC ${_pos_pch_anchor})
target_link_libraries(pos_pch_core PUBLIC
  Qt6::Core Qt6::Network QCoro6::Core QCoro6::Network nlohmann_json::nlohmann_json)
target_compile_options(pos_pch_core PRIVATE ${POS_WARNINGS})
target_precompile_headers(pos_pch_core PRIVATE ${POS_PCH_HEADERS})

add_library(pos_pch_ui STATIC ${_pos_pch_anchor})
target_link_libraries(pos_pch_ui PUBLIC pos_pch_core Qt6::Widgets)
target_compile_options(pos_pch_ui PRIVATE ${POS_WARNINGS})
target_precompile_headers(pos_pch_ui PRIVATE ${POS_PCH_UI_HEADERS})

# Qt's test library defines each test's source and build folders as absolute paths for the macros
# that find test data, which none of our tests uses. The defines made every test file compiled in
# a clone in another folder miss the compiler cache, and would tie the tests' shared precompiled
# header to one test's folder.
get_target_property(_pos_test_definitions Qt6::Test INTERFACE_COMPILE_DEFINITIONS)
list(FILTER _pos_test_definitions EXCLUDE REGEX "^QT_TESTCASE_(BUILD|SOURCE)DIR=")
set_target_properties(Qt6::Test PROPERTIES INTERFACE_COMPILE_DEFINITIONS "${_pos_test_definitions}")

add_library(pos_pch_test STATIC ${_pos_pch_anchor})
target_link_libraries(pos_pch_test PUBLIC pos_pch_ui Qt6::Test)
target_compile_options(pos_pch_test PRIVATE ${POS_WARNINGS})
target_precompile_headers(pos_pch_test PRIVATE ${POS_PCH_UI_HEADERS}
  <QtTest/QTest> <QtTest/QSignalSpy>)
set_target_properties(pos_pch_core pos_pch_ui pos_pch_test PROPERTIES
  AUTOMOC OFF AUTORCC OFF AUTOUIC OFF)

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

# The source areas build two libraries, one per layer: pos_core (everything but screens) and
# pos_ui (screens). An area's CMakeLists.txt still declares its part with pos_add_library or
# pos_add_ui_library; that adds its sources and dependencies to the layer and makes the area's
# name a target that stands for the layer, so that tests and tools keep linking by area. One
# library per layer saves the automatic moc step, the moc compilation and the link of each of
# some forty area libraries, and lets the unity build batch whole areas.
# pos_add_library(<name> SOURCES ... [DEPS ...] [DEFINITIONS ...] [OPTIONS ...])
# DEPS may name other areas (ignored: they are in the same layer) or outside libraries (linked by
# the layer). DEFINITIONS and OPTIONS apply to the whole layer.
function(pos_add_library name)
  _pos_add_to_layer(core ${name} ${ARGN})
endfunction()

# pos_add_ui_library(<name> SOURCES ... [DEPS ...] [DEFINITIONS ...] [OPTIONS ...]): a screen area
# (Widgets allowed).
function(pos_add_ui_library name)
  _pos_add_to_layer(ui ${name} ${ARGN})
endfunction()

function(_pos_add_to_layer layer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;DEFINITIONS;OPTIONS" ${ARGN})
  set(sources "")
  foreach(source IN LISTS ARG_SOURCES)
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} NORMALIZE)
    list(APPEND sources ${source})
  endforeach()
  set_property(GLOBAL APPEND PROPERTY POS_${layer}_SOURCES ${sources})
  set_property(GLOBAL APPEND PROPERTY POS_${layer}_DEPS ${ARG_DEPS})
  set_property(GLOBAL APPEND PROPERTY POS_${layer}_DEFINITIONS ${ARG_DEFINITIONS})
  set_property(GLOBAL APPEND PROPERTY POS_${layer}_OPTIONS ${ARG_OPTIONS})
  set_property(GLOBAL APPEND PROPERTY POS_AREA_LIBS ${name})
  add_library(${name} INTERFACE)
  target_link_libraries(${name} INTERFACE pos_${layer})
endfunction()

# pos_add_layer(<core|ui> [LIBS ...]): the layer's library from every area declared so far; called
# once per layer after the areas (src/CMakeLists.txt).
function(pos_add_layer layer)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  get_property(sources GLOBAL PROPERTY POS_${layer}_SOURCES)
  get_property(deps GLOBAL PROPERTY POS_${layer}_DEPS)
  get_property(definitions GLOBAL PROPERTY POS_${layer}_DEFINITIONS)
  get_property(options GLOBAL PROPERTY POS_${layer}_OPTIONS)
  get_property(areas GLOBAL PROPERTY POS_AREA_LIBS)
  list(REMOVE_ITEM deps ${areas})
  list(REMOVE_DUPLICATES deps)
  set(target pos_${layer})
  add_library(${target} ${POS_LAYER_LIBRARY_TYPE} ${sources})
  pos_rerun_automoc_on_new_sources(${target} ${sources})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${target} PUBLIC ${ARG_LIBS} ${deps})
  target_compile_definitions(${target} PRIVATE ${definitions})
  target_compile_options(${target} PRIVATE ${POS_WARNINGS} ${options})
  # Twice the usual batch: a layer's files share most of their headers and templates, and each
  # batch compiles those again (a changed file then rebuilds sixteen files instead of eight).
  set_target_properties(${target} PROPERTIES POS_UNITY_BATCH_SIZE 16)
  if(layer STREQUAL "ui")
    target_precompile_headers(${target} REUSE_FROM pos_pch_ui)
  else()
    target_precompile_headers(${target} REUSE_FROM pos_pch_core)
  endif()
endfunction()

# pos_add_test(<name> SOURCES ... [LIBS ...] [OWN_RUN <class> ...] [PARTS <class> <n> ...])
# One executable per area; each source registers its test classes with POS_TEST_CLASS and the
# shared main runs them all (so a failure anywhere fails the executable). A class named in OWN_RUN
# (a long one) runs as a CTest test of its own, <name>_<class>, so that CTest runs it beside the
# rest of the executable instead of after it. A class named in PARTS with a count runs as that
# many CTest tests, <name>_<class>_<k>, each told its part in POS_TEST_PART ("k/n"); the class
# hands each part its share of its rows (testsupport::inThisPart), so every row still runs once.
function(pos_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;OWN_RUN;PARTS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  pos_rerun_automoc_on_new_sources(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE pos_test_support Qt6::Test ${ARG_LIBS})
  target_compile_options(${name} PRIVATE ${POS_WARNINGS})
  target_precompile_headers(${name} REUSE_FROM pos_pch_test)
  # One batch: a test's files share most of their headers and template code, and a second batch
  # compiled them all again.
  set_target_properties(${name} PROPERTIES POS_UNITY_BATCH_SIZE 0)
  set(skipped)
  set(runs ${name})
  foreach(class IN LISTS ARG_OWN_RUN)
    list(APPEND skipped -skip-class ${class})
    add_test(NAME ${name}_${class} COMMAND ${name} -class ${class})
    list(APPEND runs ${name}_${class})
  endforeach()
  set(parted)
  set(parts ${ARG_PARTS})
  list(LENGTH parts left)
  while(left GREATER 1)
    list(POP_FRONT parts class count)
    list(APPEND skipped -skip-class ${class})
    math(EXPR last "${count} - 1")
    foreach(k RANGE ${last})
      add_test(NAME ${name}_${class}_${k} COMMAND ${name} -class ${class})
      list(APPEND runs ${name}_${class}_${k})
      list(APPEND parted "${name}_${class}_${k}=${k}/${count}")
    endforeach()
    list(LENGTH parts left)
  endwhile()
  add_test(NAME ${name} COMMAND ${name} ${skipped})
  if(NOT DEFINED POS_TEST_TIMEOUT)
    set(POS_TEST_TIMEOUT 600)
  endif()
  set_tests_properties(${runs} PROPERTIES TIMEOUT ${POS_TEST_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;POS_TEST_OUTPUT=${CMAKE_BINARY_DIR}/test-output")
  # A class run on its own is a long one: on a machine shared with other builds it may take
  # several times its usual minutes. Qt Test's own watchdog times a test function over all its
  # rows (five minutes unless told), so it is told to leave the limit to CTest's.
  foreach(class IN LISTS ARG_OWN_RUN)
    set_tests_properties(${name}_${class} PROPERTIES TIMEOUT 1800)
    set_property(TEST ${name}_${class} APPEND PROPERTY ENVIRONMENT "QTEST_FUNCTION_TIMEOUT=1700000")
  endforeach()
  foreach(entry IN LISTS parted)
    string(REPLACE "=" ";" entry "${entry}")
    list(GET entry 0 test)
    list(GET entry 1 part)
    set_tests_properties(${test} PROPERTIES TIMEOUT 1800)
    set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT
      "QTEST_FUNCTION_TIMEOUT=1700000;POS_TEST_PART=${part}")
  endforeach()
endfunction()

# Defines `name` as the path of `file` in `dir`, relative to the folder of the test executable
# `test` (made by pos_add_test in this directory); testsupport::besideTest resolves it at run time.
# An absolute path in a definition differs from clone to clone, so every clone in another folder
# missed the compiler cache for the whole test.
# A module the till loads on first use rather than at start (its libraries are not mapped before
# then): pos_add_loaded_module(<module> SOURCES ... LINKS ... USER <library> LOADER <source>
# DEFINE <name>). The library USER depends on it, so that whoever links that library finds the
# module built; only the LOADER source is told, in DEFINE, where the build put it, so that the
# path does not make every source of the library differ between two clones of the repository.
function(pos_add_loaded_module name)
  cmake_parse_arguments(ARG "" "USER;LOADER;DEFINE" "SOURCES;LINKS" ${ARGN})
  add_library(${name} MODULE ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PRIVATE ${ARG_LINKS})
  target_compile_options(${name} PRIVATE ${POS_WARNINGS})
  set_target_properties(${name} PROPERTIES PREFIX "" UNITY_BUILD OFF)
  add_dependencies(${ARG_USER} ${name})
  set_source_files_properties(${ARG_LOADER}
    DIRECTORY ${PROJECT_SOURCE_DIR}/src
    PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON
    COMPILE_DEFINITIONS "${ARG_DEFINE}=\"$<TARGET_FILE:${name}>\"")
endfunction()

function(pos_test_path test name dir file)
  file(RELATIVE_PATH relative ${CMAKE_CURRENT_BINARY_DIR} ${dir})
  if(relative STREQUAL "")
    set(relative ".")
  endif()
  target_compile_definitions(${test} PRIVATE ${name}="${relative}/${file}")
endfunction()

# CMake's own unity files include each source by its absolute path, so a clone in another folder
# (CI's fresh clone, a worktree) never finds them in the compiler cache's direct mode and must
# preprocess every batch again. The same batches, written here with paths relative to the batch
# file, read the same in every clone of the same layout and so hit the cache from any folder.
# A target that opts out of unity builds keeps its sources apart.
function(_pos_collect_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _pos_collect_targets(${sub} sub_targets)
    list(APPEND targets ${sub_targets})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

function(_pos_write_unity_batch target unity_dir index)
  set(content "/* One batch of ${target}'s sources, compiled as one unit. */\n")
  foreach(path IN LISTS ARGN)
    file(RELATIVE_PATH relative ${unity_dir} ${path})
    string(APPEND content "\n#include \"${relative}\"\n")
  endforeach()
  set(file ${unity_dir}/unity_${index}.cpp)
  # Rewritten only when its batch changed, so that a reconfigure does not rebuild it.
  file(CONFIGURE OUTPUT ${file} CONTENT "${content}" @ONLY)
  target_sources(${target} PRIVATE ${file})
  set_source_files_properties(${ARGN} TARGET_DIRECTORY ${target} PROPERTIES HEADER_FILE_ONLY ON)
endfunction()

# A target may set POS_UNITY_BATCH_SIZE to batch otherwise (0: all its sources in one batch).
function(_pos_relative_unity_batches target)
  get_target_property(unity ${target} UNITY_BUILD)
  if(NOT unity)
    return()
  endif()
  get_target_property(size ${target} POS_UNITY_BATCH_SIZE)
  if(size STREQUAL "size-NOTFOUND")
    set(size ${CMAKE_UNITY_BUILD_BATCH_SIZE})
  endif()
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  get_target_property(binary_dir ${target} BINARY_DIR)
  set(unity_dir ${binary_dir}/${target}_unity)
  set(batch "")
  set(index 0)
  foreach(source IN LISTS sources)
    if(NOT source MATCHES "\\.(cpp|cc|cxx)$")
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir} NORMALIZE OUTPUT_VARIABLE path)
    get_source_file_property(skip ${path} TARGET_DIRECTORY ${target} SKIP_UNITY_BUILD_INCLUSION)
    get_source_file_property(generated ${path} TARGET_DIRECTORY ${target} GENERATED)
    if(skip OR generated)
      continue()
    endif()
    list(APPEND batch ${path})
    list(LENGTH batch count)
    if(count EQUAL size)
      _pos_write_unity_batch(${target} ${unity_dir} ${index} ${batch})
      math(EXPR index "${index} + 1")
      set(batch "")
    endif()
  endforeach()
  if(batch)
    _pos_write_unity_batch(${target} ${unity_dir} ${index} ${batch})
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD OFF)
endfunction()

# Called once, after every target is declared: every target compiles with the project's warnings
# (errors where POS_WERROR is on), its automatic moc runs without include paths (moc-own-file),
# and its unity batches are written with relative paths. Every target here is the project's own:
# outside libraries come in as imported targets, whose headers are system headers.
function(pos_finish_targets)
  _pos_collect_targets(${PROJECT_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    get_target_property(options ${target} COMPILE_OPTIONS)
    if(NOT options)
      set(options "")
    endif()
    foreach(flag IN LISTS POS_WARNINGS)
      if(NOT flag IN_LIST options)
        target_compile_options(${target} PRIVATE ${flag})
      endif()
    endforeach()
    get_target_property(automoc ${target} AUTOMOC)
    if(automoc)
      set_target_properties(${target} PROPERTIES AUTOMOC_EXECUTABLE ${POS_MOC_WRAPPER})
      # Each source includes its own header's moc output ("moc_x.cpp" at its end), which so
      # compiles in the source's batch, where the header is already read. The collecting unit is
      # then empty, and loading the precompiled header into it cost several CPU-seconds a target.
      get_target_property(binary_dir ${target} BINARY_DIR)
      set_source_files_properties(${binary_dir}/${target}_autogen/mocs_compilation.cpp
        TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
    if(CMAKE_UNITY_BUILD)
      _pos_relative_unity_batches(${target})
    endif()
  endforeach()
endfunction()

# Every target's automatic moc runs through moc-own-file (see there), written here with the path
# of Qt's moc.
get_target_property(POS_QT_MOC Qt6::moc IMPORTED_LOCATION)
set(POS_MOC_WRAPPER ${CMAKE_BINARY_DIR}/moc-own-file)
configure_file(${CMAKE_CURRENT_LIST_DIR}/moc-own-file.in ${POS_MOC_WRAPPER} @ONLY
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
  WORLD_EXECUTE)

# pos_sanitize_web_engine_test(<test>): a test that opens a Qt WebEngine view. Its library deletes
# one of its own objects through a base of another size when the view goes; AddressSanitizer
# would stop the test there although no code of ours is involved, and its suppression list cannot
# name that check, so the check is off for these tests alone.
function(pos_sanitize_web_engine_test test)
  if(POS_SANITIZE)
    set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT_MODIFICATION
      "ASAN_OPTIONS=string_append::new_delete_type_mismatch=0")
  endif()
endfunction()
