# Keeps a cold build short: precompiled headers for the libraries every file parses again (Qt, nlohmann json, QCoro,
# GoogleTest) and unity batches. Both can be switched off:
#   cmake -DSOREL_PRECOMPILED_HEADERS=OFF -DSOREL_UNITY_BUILD=OFF ...
# Build with both off now and then (and before merging a branch that adds files): only that build shows a missing
# #include, which a precompiled header or a neighbour in a unity batch otherwise provides.
#
# Unity batches: CMake joins .cpp files of one folder of a target, in name order, into translation units of up to
# SOREL_UNITY_BATCH_BYTES of source. What a developer must know:
#   - Names in an anonymous namespace or declared `static` are shared by every file of the batch: two files of one
#     target must not define the same such name (a compile error tells) nor overloads of one name (which would
#     silently call the other file's function). Give helpers names that say what they do rather than `helper`.
#   - A `using namespace` or a #define in a .cpp reaches the files after it in the batch: keep both out of .cpp files
#     that are in a batch, or #undef the macro at the end of the file.
#   - A file that cannot share a translation unit (it defines main(), or needs its own macros before any include)
#     is kept out with `set_source_files_properties(<file> PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)`.
# Only our own headers change from one edit to the next, so none of them goes into a precompiled header: touching
# core/error.h rebuilds the files that include it, never a header image.
option(SOREL_PRECOMPILED_HEADERS "Precompile the headers of the libraries (Qt, JSON, QCoro, GoogleTest)" ON)
option(SOREL_UNITY_BUILD "Compile the libraries and the tests in unity batches" ON)
# Most of a step's time is code generation and debug information, not parsing. Line tables alone (-g1) keep function
# names and lines in backtraces and the debugger's stack, without variables, for about a quarter less compile time;
# the test script builds so, a developer who debugs keeps the full information.
option(SOREL_DEBUG_LINES_ONLY "Debug information limited to line tables (-g1)" OFF)
if(SOREL_DEBUG_LINES_ONLY)
  add_compile_options(-g1)
endif()

# A build that only runs the tests need not be fully optimised: at -Og instead of -O2 the libraries compile in about
# a third less time (the heaviest batch 11.9 -> 7.7 s) and the tests run about as fast, since their time goes to
# rendering, files and the event loop. The test script builds so; the program that scripts/run.sh starts is -O2.
option(SOREL_LIGHT_OPTIMISATION "Optimise with -Og instead of -O2 (a build for running the tests)" OFF)
if(SOREL_LIGHT_OPTIMISATION)
  add_compile_options(-Og)
endif()

# GCC collects its garbage each time its heap has grown by a third, starting from a small heap: in a heavy step
# that is about a sixth of the time. Collecting only once the heap has doubled, and not below 1 GB, saves that time
# for about a fifth more memory per step (under 1.1 GB for the heaviest); what the compiler writes is the same.
option(SOREL_COMPILER_LARGE_HEAP "Let GCC grow its heap to 1 GB before collecting garbage" ON)
if(SOREL_COMPILER_LARGE_HEAP AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(--param=ggc-min-expand=100 --param=ggc-min-heapsize=1048576)
endif()

# Each of the hundred test and benchmark programs is linked alone: gold, which comes with the binutils, takes half
# the time of the default linker for each.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=gold SOREL_LINKER_GOLD)
if(SOREL_LINKER_GOLD)
  add_link_options(-fuse-ld=gold)
endif()

# A program finds the shared libraries it links when it starts, so an edit inside the core or application library
# relinks the libraries alone, not the hundred test and benchmark programs (a program whose own files include a
# changed header is still recompiled and relinked).
set(CMAKE_LINK_DEPENDS_NO_SHARED ON)

# Every target parses these: the standard library, Qt Core and Gui, the JSON library and QCoro's coroutines.
set(sorel_pch_common
  <algorithm> <array> <chrono> <cmath> <cstdint> <functional> <map> <memory> <optional> <set> <string>
  <string_view> <utility> <vector>
  <QByteArray> <QColor> <QCoreApplication> <QDateTime> <QDebug> <QDir> <QFile> <QFileInfo> <QFuture> <QHash>
  <QImage> <QList> <QMap> <QObject> <QPointer> <QRectF> <QRegularExpression> <QSet> <QString> <QStringList>
  <QTimer> <QUrl> <QVariant>
  <nlohmann/json.hpp>
  <QCoro/QCoroTask> <QCoro/QCoroFuture> <QCoro/QCoroTimer>)
# Windows, QML engines and Qt Quick items: the application module, the runner and their tests.
set(sorel_pch_quick
  <QGuiApplication> <QPainter> <QQmlComponent> <QQmlEngine> <QQuickItem> <QQuickWindow> <QScreen>
  <QtQml/qqmlregistration.h>)
set(sorel_pch_test <gtest/gtest.h> <QSignalSpy> <QTemporaryDir>)

# A header image is made once by a small owner target and used by every target of its kind. GCC takes an image
# only when each macro defined while it was made is defined alike where it is used, so the owner carries the
# libraries' own flags and nothing of a target (no <target>_EXPORTS, no SOREL_TEST_DATA of one test family).
#   sorel_header_image(<owner> LIBRARIES <imported targets...> HEADERS <list names: common quick test>)
function(sorel_header_image owner)
  if(NOT SOREL_PRECOMPILED_HEADERS)
    return()
  endif()
  cmake_parse_arguments(PARSE_ARGV 1 image "" "" "LIBRARIES;HEADERS")
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${owner}.cpp)
  if(NOT EXISTS ${source})
    file(WRITE ${source} "// The precompiled header of ${owner} is made beside this empty file.\n")
  endif()
  add_library(${owner} OBJECT ${source})
  set_target_properties(${owner} PROPERTIES AUTOMOC OFF)
  # The same warnings as its users: -Wpedantic changes the predefined macros, which an image must match.
  sorel_warnings(${owner})
  target_link_libraries(${owner} PRIVATE ${image_LIBRARIES})
  set(headers)
  foreach(list ${image_HEADERS})
    list(APPEND headers ${sorel_pch_${list}})
  endforeach()
  target_precompile_headers(${owner} PRIVATE ${headers})
endfunction()

# Compiles `target` with the header image of `owner`.
function(sorel_use_header_image target owner)
  if(NOT SOREL_PRECOMPILED_HEADERS)
    return()
  endif()
  target_precompile_headers(${target} REUSE_FROM ${owner})
  # An image that does not fit (other flags) would silently cost the full parse again: say so.
  target_compile_options(${target} PRIVATE -Winvalid-pch)
endfunction()

# For a target whose own headers declare no QObject (a test family, a benchmark), or whose sources include the moc
# files of their headers, the moc step writes an empty file; compiled with the header image it would still pay for
# loading the image, about a second per target.
function(sorel_empty_moc_file_without_header_image target)
  set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp
    PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()

# Gives each of `sources` the unity batch of its folder. The files of one folder join a batch in name order until
# the next would take it past `limit` bytes, counted on `weighed` (for each source, the file whose size stands for
# its cost: the source itself, or the QML file it was compiled from); a file as large as `limit` has a batch of its
# own. Batches never cross a folder, so a file added to or removed from one folder moves only that folder's batches.
function(sorel_batch_by_size prefix limit sources weighed)
  foreach(source weight IN ZIP_LISTS sources weighed)
    get_filename_component(folder ${weight} DIRECTORY)
    file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${folder})
    string(MAKE_C_IDENTIFIER "${prefix}${folder}" folder)
    file(SIZE ${weight} bytes)
    if(NOT DEFINED batch_of_${folder})
      set(batch_of_${folder} 0)
      set(bytes_in_${folder} 0)
    endif()
    math(EXPR with_this "${bytes_in_${folder}} + ${bytes}")
    if(bytes_in_${folder} GREATER 0 AND with_this GREATER limit)
      math(EXPR batch_of_${folder} "${batch_of_${folder}} + 1")
      set(with_this ${bytes})
    endif()
    set(bytes_in_${folder} ${with_this})
    set_source_files_properties(${source} PROPERTIES UNITY_GROUP "${folder}_${batch_of_${folder}}")
  endforeach()
endfunction()

# Compiles `target` in unity batches of up to SOREL_UNITY_BATCH_BYTES of source each when SOREL_UNITY_BUILD is on
# (a step's time grows with the code it compiles; a count of files would join four large files as readily as four
# small ones). Call it after the target has all its sources.
set(SOREL_UNITY_BATCH_BYTES 32000 CACHE STRING "C++ source bytes joined into one unity translation unit")
function(sorel_unity target)
  if(NOT SOREL_UNITY_BUILD)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  list(SORT sources)
  set(batched)
  set(paths)
  foreach(source ${sources})
    get_source_file_property(alone ${source} SKIP_UNITY_BUILD_INCLUSION)
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} OUTPUT_VARIABLE path)
    # Only our own files: what Qt generates (type registrations, resources, compiled QML) keeps its own steps.
    cmake_path(IS_PREFIX CMAKE_CURRENT_SOURCE_DIR "${path}" ours)
    cmake_path(IS_PREFIX CMAKE_BINARY_DIR "${path}" generated)
    if(source MATCHES "\\.cpp$" AND ours AND NOT generated AND NOT alone)
      list(APPEND batched ${source})
      list(APPEND paths ${path})
    endif()
  endforeach()
  sorel_batch_by_size("" ${SOREL_UNITY_BATCH_BYTES} "${batched}" "${paths}")
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  # A batch includes its .cpp files, and GCC then takes a test fixture in an anonymous namespace for one of a
  # header; it is not.
  target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
endfunction()

# Compiles the C++ that qmlcachegen makes of `target`'s QML files in unity batches when SOREL_UNITY_BUILD is on.
# Each generated file is the compiled QML of one file in a namespace of its own, so joining them is safe; alone,
# every one of them would pay for loading the target's header image again, which takes longer than compiling most
# of them. A batch holds the files of one QML folder up to SOREL_QML_BATCH_BYTES of QML source (a file's compiled
# bindings grow with its size). Call it after qt_add_qml_module.
set(SOREL_QML_BATCH_BYTES 64000 CACHE STRING "QML source bytes whose compiled C++ is joined into one unity batch")
function(sorel_unity_qml_cache target)
  if(NOT SOREL_UNITY_BUILD)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  list(SORT sources)
  set(cache_prefix ${CMAKE_CURRENT_BINARY_DIR}/.rcc/qmlcache/${target}_)
  set(generated)
  set(qml_files)
  foreach(source ${sources})
    if(source MATCHES "^${cache_prefix}(.*)_(qml|js)\\.cpp$"
        AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${CMAKE_MATCH_1}.${CMAKE_MATCH_2})
      list(APPEND generated ${source})
      list(APPEND qml_files ${CMAKE_CURRENT_SOURCE_DIR}/${CMAKE_MATCH_1}.${CMAKE_MATCH_2})
    endif()
  endforeach()
  sorel_batch_by_size("qml_" ${SOREL_QML_BATCH_BYTES} "${generated}" "${qml_files}")
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
endfunction()
