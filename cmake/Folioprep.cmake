# Build helpers shared by every folder of the tree.
#
# fp_add_library(NAME folder-target SOURCES ... [DEPS ...] [PRIVATE_DEPS ...] [UNITY])
#   One static library per source folder. Public include root is src/ (or the folder's own
#   root for host/ and platform/), so includes read "base/obj_list.h". Libraries that are
#   part of the plug-in register themselves with PLUGIN so the shell links them into
#   folioprep21.so.
# fp_add_test(NAME exe SOURCES ... DEPS ...)
#   One GoogleTest executable per test folder, discovered by CTest.

include_guard(GLOBAL)

function(fp_add_library name)
    cmake_parse_arguments(A "UNITY;PLUGIN;INTERFACE" "" "SOURCES;DEPS;PRIVATE_DEPS;INCLUDE" ${ARGN})
    if(A_INTERFACE)
        add_library(${name} INTERFACE)
        target_link_libraries(${name} INTERFACE ${A_DEPS})
        if(A_INCLUDE)
            target_include_directories(${name} INTERFACE ${A_INCLUDE})
        endif()
        return()
    endif()
    add_library(${name} STATIC ${A_SOURCES})
    target_link_libraries(${name} PUBLIC ${A_DEPS} PRIVATE ${A_PRIVATE_DEPS} fp_warnings)
    if(A_INCLUDE)
        target_include_directories(${name} PUBLIC ${A_INCLUDE})
    else()
        target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    endif()
    if(A_UNITY AND FP_UNITY)
        set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 16)
    endif()
    if(A_PLUGIN)
        set_property(GLOBAL APPEND PROPERTY FP_PLUGIN_LIBS ${name})
    endif()
endfunction()

function(fp_add_test name)
    cmake_parse_arguments(A "" "TIMEOUT" "SOURCES;DEPS;LABELS" ${ARGN})
    if(NOT A_SOURCES)
        return() # a folder whose tests have not landed yet
    endif()
    add_executable(${name} ${A_SOURCES})
    target_link_libraries(${name} PRIVATE ${A_DEPS} fp_test_support GTest::gtest GTest::gmock
                                          fp_warnings)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    if(NOT A_TIMEOUT)
        set(A_TIMEOUT 600)
    endif()
    gtest_discover_tests(${name}
        WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
        DISCOVERY_TIMEOUT 60
        PROPERTIES TIMEOUT ${A_TIMEOUT} ENVIRONMENT LC_ALL=C)
endfunction()

# Adds folder/CMakeLists.txt when the folder exists, so layers can land one at a time.
function(fp_add_folders)
    foreach(dir ${ARGN})
        if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
            add_subdirectory(${dir})
        endif()
    endforeach()
endfunction()
