# Build helpers shared by every folder of the tree.
#
# fp_add_library(NAME folder-target SOURCES ... [DEPS ...] [PRIVATE_DEPS ...] [NO_UNITY])
#   One static library per source folder. Public include root is src/ (or the folder's own
#   root for host/ and platform/), so includes read "base/obj_list.h". Libraries that are
#   part of the plug-in register themselves with PLUGIN so the shell links them into
#   folioprep21.so; with PLUGIN WINDOWS (the windows of the toolkit) they go into
#   folioprep21_windows.so instead, which the plug-in loads only for its first window; with
#   PLUGIN XML (what stands on Xerces-C: job tickets, imposition, master data, XML files) into
#   folioprep21_xml.so, which the plug-in loads when it first reads or writes such a file.
# fp_headless_sources(SOURCES_VAR HEADLESS_VAR FILE...)
#   Moves the named files of a folder whose other files draw windows out of SOURCES_VAR into
#   HEADLESS_VAR: the folder's part that a start without windows needs (no toolkit header
#   reaches it), its own target beside the folder's windows target.
# fp_add_test(NAME exe SOURCES ... DEPS ...)
#   One GoogleTest executable per test folder, discovered by CTest. Its sources compile in
#   batches of sixteen; ALONE names (by file name) the sources that compile on their own, because
#   their file-local names repeat another source's of the folder.

include_guard(GLOBAL)

# Unity batches of 16 sources (BATCH gives another size), written into the build folder as files
# that include the sources by paths relative to that folder (CMake's own unity files name them by
# absolute paths, which differ between clones: __FILE__ and ccache's direct mode would then see
# another text in every checkout, and a fresh clone would compile again what the compiler cache
# holds). The batched sources stay in the target as headers; sources that do not exist yet
# (generated) and those named in ALONE (by file name) compile on their own.
#
# WRAP puts each source of a batch into a namespace of its own, after the headers of all of them:
# file-local helpers of two sources can then neither clash nor, worse, silently take each other's
# calls by overloading (tests name their helpers freely). Only sources named *_test.cpp join a
# wrapped batch (the others define what their headers declare), and only those whose includes
# depend on no condition; a test that must define names of an outer namespace fails to compile
# in a batch and goes into ALONE.
function(fp_unity_batches name sources_var)
    cmake_parse_arguments(U "WRAP" "BATCH" "ALONE" ${ARGN})
    if(NOT U_BATCH)
        set(U_BATCH 16)
    endif()
    set(kept)
    set(batch)
    set(batches)
    foreach(src ${U_UNPARSED_ARGUMENTS})
        get_filename_component(abs ${src} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
        get_filename_component(leaf ${src} NAME)
        set(batched OFF)
        if(abs MATCHES "\\.(cpp|cc|cxx)$" AND EXISTS ${abs} AND NOT leaf IN_LIST U_ALONE)
            set(batched ON)
            if(U_WRAP AND NOT leaf MATCHES "_test\\.cpp$")
                set(batched OFF) # support sources define what their headers declare
            elseif(U_WRAP)
                _fp_unity_includes_are_plain(${abs} batched)
            endif()
        endif()
        if(batched)
            list(APPEND batch ${abs})
            list(LENGTH batch n)
            if(n EQUAL U_BATCH)
                list(JOIN batch "|" joined)
                list(APPEND batches ${joined})
                set(batch)
            endif()
        endif()
        list(APPEND kept ${src})
    endforeach()
    if(batch)
        list(JOIN batch "|" joined)
        list(APPEND batches ${joined})
    endif()
    set(dir ${CMAKE_CURRENT_BINARY_DIR}/unity/${name})
    set(k 0)
    set(units)
    foreach(joined ${batches})
        string(REPLACE "|" ";" files "${joined}")
        set(text "// Unity batch ${k} of ${name}, written by fp_unity_batches.\n")
        if(U_WRAP)
            _fp_unity_wrapped(${dir} ${k} body ${files})
            string(APPEND text "${body}")
            # The hoisted includes are read from the sources: an edit there writes the batch again.
            set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${files})
        else()
            foreach(f ${files})
                file(RELATIVE_PATH rel ${dir} ${f})
                string(APPEND text "#include \"${rel}\"\n")
            endforeach()
        endif()
        file(CONFIGURE OUTPUT ${dir}/unity_${k}.cpp CONTENT "${text}" @ONLY)
        set_source_files_properties(${files} PROPERTIES HEADER_FILE_ONLY ON)
        list(APPEND units ${dir}/unity_${k}.cpp)
        math(EXPR k "${k} + 1")
    endforeach()
    set(${sources_var} ${kept} ${units} PARENT_SCOPE)
endfunction()

# OFF in var when an include of the source follows an #if: hoisting it out of its condition
# would change what the source means.
function(_fp_unity_includes_are_plain src var)
    file(STRINGS ${src} lines REGEX "^[ \t]*#[ \t]*(include|if)")
    set(conditional OFF)
    foreach(line ${lines})
        if(line MATCHES "^[ \t]*#[ \t]*if")
            set(conditional ON)
        elseif(conditional)
            set(${var} OFF PARENT_SCOPE)
            return()
        endif()
    endforeach()
    set(${var} ON PARENT_SCOPE)
endfunction()

# The text of a wrapped batch: every include of its sources (those relative to a source's folder
# rewritten relative to the batch), then each source inside namespace fp_unity_<batch>_<n>, where
# its own includes find their headers read already.
function(_fp_unity_wrapped dir k var)
    set(heads)
    set(bodies "")
    set(i 0)
    foreach(f ${ARGN})
        get_filename_component(fdir ${f} DIRECTORY)
        file(STRINGS ${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
        foreach(line ${lines})
            string(STRIP "${line}" line)
            if(line MATCHES "\"([^\"]+)\"")
                set(local ${fdir}/${CMAKE_MATCH_1})
                if(EXISTS ${local})
                    file(RELATIVE_PATH rel ${dir} ${local})
                    set(line "#include \"${rel}\"")
                endif()
            endif()
            list(APPEND heads "${line}")
        endforeach()
        file(RELATIVE_PATH rel ${dir} ${f})
        string(APPEND bodies "namespace fp_unity_${k}_${i} {\n#include \"${rel}\"\n}\n")
        math(EXPR i "${i} + 1")
    endforeach()
    list(REMOVE_DUPLICATES heads)
    list(JOIN heads "\n" text)
    set(${var} "${text}\n${bodies}" PARENT_SCOPE)
endfunction()

function(fp_add_library name)
    cmake_parse_arguments(A "UNITY;NO_UNITY;PLUGIN;WINDOWS;XML;INTERFACE" "" "SOURCES;DEPS;PRIVATE_DEPS;INCLUDE" ${ARGN})
    if(A_INTERFACE)
        add_library(${name} INTERFACE)
        target_link_libraries(${name} INTERFACE ${A_DEPS})
        if(A_INCLUDE)
            target_include_directories(${name} INTERFACE ${A_INCLUDE})
        endif()
        return()
    endif()
    # Every library of src/ builds as unity batches (NO_UNITY opts out): file-local names of one
    # folder must therefore differ between its files, or the helper goes to a shared header.
    string(FIND "${CMAKE_CURRENT_SOURCE_DIR}/" "${PROJECT_SOURCE_DIR}/src/" in_src)
    set(unity OFF)
    if(FP_UNITY AND NOT A_NO_UNITY AND in_src EQUAL 0)
        set(unity ON)
        fp_unity_batches(${name} A_SOURCES ${A_SOURCES})
    endif()
    add_library(${name} STATIC ${A_SOURCES})
    target_link_libraries(${name} PUBLIC ${A_DEPS} PRIVATE ${A_PRIVATE_DEPS} fp_warnings)
    if(A_INCLUDE)
        target_include_directories(${name} PUBLIC ${A_INCLUDE})
    else()
        target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    endif()
    if(unity)
        # A unity unit includes the sources like headers, where GCC warns about classes of a
        # source file whose members have file-local types.
        target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
    endif()
    if(A_PLUGIN AND A_WINDOWS)
        set_property(GLOBAL APPEND PROPERTY FP_PLUGIN_WINDOW_LIBS ${name})
    elseif(A_PLUGIN AND A_XML)
        set_property(GLOBAL APPEND PROPERTY FP_PLUGIN_XML_LIBS ${name})
    elseif(A_PLUGIN)
        set_property(GLOBAL APPEND PROPERTY FP_PLUGIN_LIBS ${name})
    endif()
endfunction()

function(fp_headless_sources sources_var headless_var)
    set(all ${${sources_var}})
    set(headless)
    foreach(n ${ARGN})
        set(p ${CMAKE_CURRENT_SOURCE_DIR}/${n})
        list(FIND all ${p} at)
        if(at EQUAL -1)
            message(FATAL_ERROR "fp_headless_sources: ${n} is not a source of ${CMAKE_CURRENT_SOURCE_DIR}")
        endif()
        list(REMOVE_ITEM all ${p})
        list(APPEND headless ${p})
    endforeach()
    set(${sources_var} ${all} PARENT_SCOPE)
    set(${headless_var} ${headless} PARENT_SCOPE)
endfunction()

# The test executables' own code is built without optimisation: it runs little beside the
# libraries under test, and -O2 roughly doubles what its many templates cost the compiler. A
# suite whose run time would grow by more than a fifth passes OPTIMIZE -O1. Outside Debug builds
# it carries no debug information either (a fifth to a third of its compile time; the libraries
# under test keep theirs, and a sanitizer build keeps it for the tests too).
if(CMAKE_BUILD_TYPE STREQUAL "Debug")
    set(fp_test_optimize_default -O0)
else()
    set(fp_test_optimize_default -O0 -g0)
endif()
# A test's time limit is a hang guard: FP_TEST_TIMEOUT seconds, or a test's own; the
# sanitizers run the same work four to ten times slower, and their build scales every limit.
if(FP_SANITIZE)
    set(FP_TEST_TIMEOUT_SCALE 4)
else()
    set(FP_TEST_TIMEOUT_SCALE 1)
endif()
math(EXPR FP_TEST_TIMEOUT "600 * ${FP_TEST_TIMEOUT_SCALE}")
set(FP_TEST_OPTIMIZE "${fp_test_optimize_default}" CACHE STRING
    "Optimisation (and debug information) of the test executables' own code")
# What every test translation unit includes, precompiled once for all test executables (the
# target fp_test_pch, tests/CMakeLists.txt); a test with a header of its own (PCH) or another
# optimisation level precompiles its own.
set(FP_TEST_PCH
    <algorithm> <array> <cmath> <cstdint> <cstdio> <cstdlib> <cstring> <filesystem> <fstream>
    <functional> <map> <memory> <optional> <regex> <set> <sstream> <string> <string_view>
    <thread> <utility> <vector> <gtest/gtest.h> <gmock/gmock.h>
    ${PROJECT_SOURCE_DIR}/tests/support/test_support.h)

# The window tests' programs (those linking fp_test_windows) read a second shared header: the
# one above, the toolkit headers most of their sources include and the host's call tables (about
# a fifth of each of their translation units' compile time; target fp_test_windows_pch).
set(FP_TEST_WINDOWS_PCH
    ${FP_TEST_PCH} <gtk/gtk.h> <wx/app.h> <wx/button.h> <wx/checkbox.h> <wx/choice.h>
    <wx/dialog.h> <wx/frame.h> <wx/grid.h> <wx/image.h> <wx/listctrl.h> <wx/panel.h>
    <wx/sizer.h> <wx/stattext.h> <wx/textctrl.h> ${PROJECT_SOURCE_DIR}/host/sdk/fpsdk/calls.h)

# GCC takes a precompiled header only where the macros that its headers test agree with the
# ones it was made with. The toolkit's flags give the window tests -pthread (_REENTRANT) and
# _FILE_OFFSET_BITS=64, so every test program and the shared header get both: on 64-bit Linux
# the threads flag only defines the macro and 64-bit offsets are already the only ones.
# The target makes a precompiled header: the cache must not hand it another clone's (see
# FP_PCH_LAUNCHER in the top CMakeLists.txt).
function(fp_pch_of_this_clone name)
    if(FP_PCH_LAUNCHER)
        set_target_properties(${name} PROPERTIES CXX_COMPILER_LAUNCHER "${FP_PCH_LAUNCHER}")
    endif()
endfunction()

function(fp_test_pch_flags name)
    target_compile_options(${name} PRIVATE -pthread)
    target_compile_definitions(${name} PRIVATE _FILE_OFFSET_BITS=64)
endfunction()

# A test support library of one source, built like the tests' own code (FP_TEST_OPTIMIZE).
# fp_take_test_support swaps the source for the library where a test or benchmark names it.
function(fp_add_test_support name source)
    cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
    foreach(dep ${A_DEPS})
        if(dep MATCHES "::" AND NOT TARGET ${dep})
            return() # GoogleTest is not there when only the benchmarks are built
        endif()
    endforeach()
    add_library(${name} STATIC ${source})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(${name} PUBLIC ${A_DEPS} PRIVATE fp_warnings)
    target_compile_options(${name} PRIVATE ${FP_TEST_OPTIMIZE})
    set_property(GLOBAL APPEND PROPERTY FP_TEST_SUPPORT_SOURCES ${source})
    set_property(GLOBAL APPEND PROPERTY FP_TEST_SUPPORT_LIBS ${name})
endfunction()

# Splits a source list into the sources to compile and the support libraries to link instead.
function(fp_take_test_support sources_var libs_var)
    get_property(known GLOBAL PROPERTY FP_TEST_SUPPORT_SOURCES)
    get_property(libs GLOBAL PROPERTY FP_TEST_SUPPORT_LIBS)
    set(kept)
    set(linked)
    foreach(src ${ARGN})
        get_filename_component(abs ${src} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
        list(FIND known ${abs} at)
        if(at GREATER -1)
            list(GET libs ${at} lib)
            list(APPEND linked ${lib})
        else()
            list(APPEND kept ${src})
        endif()
    endforeach()
    set(${sources_var} ${kept} PARENT_SCOPE)
    set(${libs_var} ${linked} PARENT_SCOPE)
endfunction()

function(fp_add_test name)
    cmake_parse_arguments(A "" "TIMEOUT;OPTIMIZE" "SOURCES;DEPS;LABELS;PCH;ALONE" ${ARGN})
    if(NOT A_SOURCES)
        return() # a folder whose tests have not landed yet
    endif()
    fp_take_test_support(A_SOURCES support_libs ${A_SOURCES})
    # Test sources compile in batches too: most of a test file's compile time is the project
    # headers it parses, which a batch parses once (sixteen to a batch take about a quarter less
    # compile work than eight; the programs are many, so two cores still have units to share).
    if(FP_TEST_UNITY)
        fp_unity_batches(${name} A_SOURCES ${A_SOURCES} WRAP BATCH 16 ALONE ${A_ALONE})
    endif()
    add_executable(${name} ${A_SOURCES})
    target_link_libraries(${name} PRIVATE ${A_DEPS} ${support_libs} fp_test_private_temp
                                          fp_test_support GTest::gtest
                                          GTest::gmock fp_warnings)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    if(NOT A_OPTIMIZE)
        set(A_OPTIMIZE ${FP_TEST_OPTIMIZE})
    endif()
    # GoogleTest's assertions are an if-else of their own, written so that an unbraced `if`
    # around one is safe; GCC warns about each such `if` all the same. A table of cases leaves
    # the fields a case does not need at their defaults.
    target_compile_options(${name} PRIVATE ${A_OPTIMIZE} -Wno-dangling-else
                                            -Wno-missing-field-initializers)
    if(FP_TEST_UNITY)
        target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
    endif()
    fp_test_pch_flags(${name})
    set(pch ${FP_TEST_PCH})
    set(pch_target fp_test_pch)
    if("fp_test_windows" IN_LIST A_DEPS AND TARGET fp_test_windows_pch)
        set(pch ${FP_TEST_WINDOWS_PCH})
        set(pch_target fp_test_windows_pch)
    endif()
    if(A_PCH OR NOT A_OPTIMIZE STREQUAL FP_TEST_OPTIMIZE)
        # A folder's own support headers (PCH) join the shared ones in a header of its own, and
        # another optimisation level (__OPTIMIZE__) cannot read the shared one.
        target_precompile_headers(${name} PRIVATE ${pch} ${A_PCH})
        fp_pch_of_this_clone(${name})
    else()
        target_precompile_headers(${name} REUSE_FROM ${pch_target})
    endif()
    if(A_TIMEOUT)
        math(EXPR A_TIMEOUT "${A_TIMEOUT} * ${FP_TEST_TIMEOUT_SCALE}")
    else()
        set(A_TIMEOUT ${FP_TEST_TIMEOUT})
    endif()
    gtest_discover_tests(${name}
        WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
        DISCOVERY_TIMEOUT 60
        # The user's own configuration stays out of reach: settings files the plug-in writes
        # at start-up go to the build folder's test_config, not to ~/.config.
        PROPERTIES TIMEOUT ${A_TIMEOUT}
                   ENVIRONMENT LC_ALL=C
                   ENVIRONMENT_MODIFICATION XDG_CONFIG_HOME=set:${PROJECT_BINARY_DIR}/test_config)
endfunction()

# Adds folder/CMakeLists.txt when the folder exists, so layers can land one at a time.
function(fp_add_folders)
    foreach(dir ${ARGN})
        if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
            add_subdirectory(${dir})
        endif()
    endforeach()
endfunction()

# Writes ${PROJECT_BINARY_DIR}/layer_map.txt for scripts/check_layers.py: the layer folders in
# order, then one line per target of those folders with its folder and its direct link
# dependencies (PUBLIC, PRIVATE and INTERFACE). Call after every folder has been added.
function(fp_write_layer_map)
    set(out "# layer map: generated by fp_write_layer_map\n")
    string(APPEND out "top\t${PROJECT_SOURCE_DIR}\n")
    foreach(dir ${ARGN})
        string(APPEND out "layer\t${dir}\n")
    endforeach()
    foreach(dir ${ARGN})
        if(EXISTS ${PROJECT_SOURCE_DIR}/${dir}/CMakeLists.txt)
            _fp_layer_map_dir(${PROJECT_SOURCE_DIR}/${dir} out)
        endif()
    endforeach()
    file(WRITE ${PROJECT_BINARY_DIR}/layer_map.txt.new "${out}")
    file(COPY_FILE ${PROJECT_BINARY_DIR}/layer_map.txt.new ${PROJECT_BINARY_DIR}/layer_map.txt
         ONLY_IF_DIFFERENT)
    file(REMOVE ${PROJECT_BINARY_DIR}/layer_map.txt.new)
endfunction()

function(_fp_layer_map_dir abs var)
    set(out "${${var}}")
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${abs})
    get_property(targets DIRECTORY ${abs} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(t ${targets})
        get_target_property(type ${t} TYPE)
        set(deps)
        foreach(prop LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
            get_target_property(d ${t} ${prop})
            if(d)
                list(APPEND deps ${d})
            endif()
        endforeach()
        string(REPLACE "\t" " " deps "${deps}")
        string(APPEND out "target\t${t}\t${type}\t${rel}\t${deps}\n")
    endforeach()
    get_property(subdirs DIRECTORY ${abs} PROPERTY SUBDIRECTORIES)
    foreach(sub ${subdirs})
        _fp_layer_map_dir(${sub} out)
    endforeach()
    set(${var} "${out}" PARENT_SCOPE)
endfunction()
