# Project-wide compile settings and the helpers every folder uses.

add_library(oz_warnings INTERFACE)
target_compile_options(oz_warnings INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-align -Wunused
    -Woverloaded-virtual -Wnull-dereference -Wformat=2 -Wimplicit-fallthrough
    $<$<BOOL:${OZ_WERROR}>:-Werror>)

if(OZ_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                        -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
    # Line tables are all a sanitizer report needs; full debug information only lengthens the
    # compile and link of this tree.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        add_compile_options(-gline-tables-only)
    endif()
    # Every program holds leak checks while its libraries' constructors run (see the source).
    add_library(oz_lsan_load_time OBJECT ${CMAKE_CURRENT_LIST_DIR}/lsan_load_time.c)
    target_link_libraries(oz_lsan_load_time PRIVATE oz_warnings)
endif()

# lld links the many test programs, with their debug information, several times faster.
find_program(OZ_LLD ld.lld)
if(OZ_LLD)
    add_link_options(-fuse-ld=lld)
endif()

# The tests' own code gains nothing from optimisation, and optimising gtest's expansions is most
# of an optimised tree's compile time: test sources are compiled unoptimised with line tables
# (the code under test keeps the tree's own settings).
set(OZ_TEST_COMPILE_OPTIONS)
if(NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
    set(OZ_TEST_COMPILE_OPTIONS -O0 -g1)
endif()

# What puts the environment in front of every test: env rather than cmake -E env, which costs a
# tenth of a second of CPU to start, once for each of the thousands of test cases in each tree.
if(OZ_ENV)
    set(OZ_TEST_ENV_LAUNCHER ${OZ_ENV})
else()
    set(OZ_TEST_ENV_LAUNCHER ${CMAKE_COMMAND} -E env)
endif()

set(OZ_LSAN_SUPPRESSIONS ${CMAKE_SOURCE_DIR}/scripts/lsan.supp)
set(OZ_TEST_ENV
    "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=0"
    "LSAN_OPTIONS=suppressions=${OZ_LSAN_SUPPRESSIONS}:print_suppressions=0"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
    "GST_REGISTRY=${CMAKE_BINARY_DIR}/gst-registry.bin"
    "OZ_BUILD_DIR=${CMAKE_BINARY_DIR}"
    "OZ_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
    "SDL_VIDEODRIVER=dummy"
    "SDL_AUDIODRIVER=dummy")

# Unity builds: most of a compile is the same standard and platform headers read again, so the
# sources of a target are compiled in batches. Targets whose files share names in their anonymous
# namespaces are compiled file by file; a new clash ("redefinition of ...") goes on this list.
if(NOT DEFINED CMAKE_UNITY_BUILD)
    set(CMAKE_UNITY_BUILD ON)
endif()
if(NOT DEFINED CMAKE_UNITY_BUILD_BATCH_SIZE)
    set(CMAKE_UNITY_BUILD_BATCH_SIZE 16)
endif()
set(OZ_NO_UNITY ozbase ozdisplay ozkernel ozgdi ozmedia ozskingen_core Common Velvix ozafx_tests
    ozmedia_tests Common_tests velvix_tests velvix_control_tests OzUtil_tests)
function(oz_unity name)
    if(name IN_LIST OZ_NO_UNITY)
        set_target_properties(${name} PROPERTIES UNITY_BUILD OFF)
    endif()
endfunction()

# Every program of the tree, whichever kind, is made here.
function(oz_add_executable name)
    add_executable(${name} ${ARGN})
    if(TARGET oz_lsan_load_time)
        target_link_libraries(${name} PRIVATE oz_lsan_load_time)
    endif()
endfunction()

# oz_library(NAME [SHARED|STATIC|OBJECT] SOURCES ... [LIBS ...] [INCLUDE dir])
# OBJECT: a piece of a larger library; its object files go only into what names it directly.
function(oz_library name)
    cmake_parse_arguments(A "SHARED;STATIC;OBJECT" "" "SOURCES;LIBS;PUBLIC_INCLUDE" ${ARGN})
    if(A_SHARED)
        add_library(${name} SHARED ${A_SOURCES})
    elseif(A_OBJECT)
        add_library(${name} OBJECT ${A_SOURCES})
    else()
        add_library(${name} STATIC ${A_SOURCES})
    endif()
    target_link_libraries(${name} PUBLIC ${A_LIBS} PRIVATE oz_warnings)
    oz_unity(${name})
    if(A_PUBLIC_INCLUDE)
        target_include_directories(${name} PUBLIC ${A_PUBLIC_INCLUDE})
    endif()
endfunction()

# oz_program(NAME SOURCES ... [LIBS ...])
function(oz_program name)
    cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
    oz_add_executable(${name} ${A_SOURCES})
    # oz_version_resource: the file's version information (platform/kernel).
    target_link_libraries(${name} PRIVATE ${A_LIBS} oz_warnings oz_version_resource)
    oz_unity(${name})
endfunction()

# oz_test(NAME SOURCES ... [LIBS ...] [DEPENDS targets...])
# One GoogleTest program; every case becomes a CTest test with a 120 s time-out.
# SERIAL: its cases run with no other test beside them (they keep pace with a real clock).
function(oz_test name)
    cmake_parse_arguments(A "SERIAL" "" "SOURCES;LIBS;DEPENDS" ${ARGN})
    oz_add_executable(${name} ${A_SOURCES})
    target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gtest GTest::gtest_main GTest::gmock
                          Threads::Threads oz_warnings)
    target_compile_options(${name} PRIVATE ${OZ_TEST_COMPILE_OPTIONS})
    oz_unity(${name})
    if(A_DEPENDS)
        add_dependencies(${name} ${A_DEPENDS})
    endif()
    # The environment goes in front of the program: the discovered tests' properties pass through
    # a flattened list, so an ENVIRONMENT property there kept only its first variable.
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${OZ_TEST_ENV_LAUNCHER};${OZ_TEST_ENV}")
    include(GoogleTest)
    gtest_discover_tests(${name}
        DISCOVERY_TIMEOUT 60
        PROPERTIES TIMEOUT 120 RUN_SERIAL ${A_SERIAL})
endfunction()

# oz_bench(NAME SOURCES ... [LIBS ...]): built with the tree, never run by the tests.
function(oz_bench name)
    cmake_parse_arguments(A "" "" "SOURCES;LIBS;DEPENDS" ${ARGN})
    oz_add_executable(${name} ${A_SOURCES})
    target_link_libraries(${name} PRIVATE ${A_LIBS} benchmark::benchmark Threads::Threads oz_warnings)
    if(A_DEPENDS)
        add_dependencies(${name} ${A_DEPENDS})
    endif()
endfunction()

# oz_fuzz(NAME SOURCES ... [LIBS ...] CORPUS dir)
# With OZ_FUZZ (clang): a libFuzzer program whose corpus is replayed as a test.
# Without: the same entry point linked to a replay driver, so the GCC tree replays the corpus too.
function(oz_fuzz name)
    cmake_parse_arguments(A "" "CORPUS" "SOURCES;LIBS" ${ARGN})
    oz_add_executable(${name} ${A_SOURCES})
    target_link_libraries(${name} PRIVATE ${A_LIBS} Threads::Threads oz_warnings)
    if(OZ_FUZZ)
        target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
        target_link_options(${name} PRIVATE -fsanitize=fuzzer)
        add_test(NAME ${name}.corpus COMMAND ${name} -runs=0 ${A_CORPUS})
    else()
        target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/fuzz/replay_main.cpp)
        add_test(NAME ${name}.corpus COMMAND ${name} ${A_CORPUS})
    endif()
    set_tests_properties(${name}.corpus PROPERTIES TIMEOUT 120 ENVIRONMENT "${OZ_TEST_ENV}")
endfunction()

# oz_add_subfolders([FIRST dir...] [SKIP dir...]): every folder beside the calling CMakeLists.txt that has one of
# its own, FIRST ones first, the rest by name; a new part of the tree needs no edit here.
macro(oz_add_subfolders)
    cmake_parse_arguments(OZ_SUB "" "" "FIRST;SKIP" ${ARGN})
    file(GLOB oz_sub_lists LIST_DIRECTORIES false CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
    list(SORT oz_sub_lists)
    set(oz_sub_dirs ${OZ_SUB_FIRST})
    foreach(oz_sub_list IN LISTS oz_sub_lists)
        get_filename_component(oz_sub_dir ${oz_sub_list} DIRECTORY)
        get_filename_component(oz_sub_dir ${oz_sub_dir} NAME)
        if(NOT oz_sub_dir IN_LIST oz_sub_dirs AND NOT oz_sub_dir IN_LIST OZ_SUB_SKIP)
            list(APPEND oz_sub_dirs ${oz_sub_dir})
        endif()
    endforeach()
    foreach(oz_sub_dir IN LISTS oz_sub_dirs)
        add_subdirectory(${oz_sub_dir})
    endforeach()
endmacro()

# oz_use_air(TARGET): TARGET is built after the demo air (data/air) and knows its folder, the one
# holding air.txt and its media, as the string macro OZ_DEMO_AIR_DIR. Defined here because
# platform/ is configured before data/.
function(oz_use_air target)
    add_dependencies(${target} demo_air)
    target_compile_definitions(${target} PRIVATE OZ_DEMO_AIR_DIR="${OZ_DATA_DIR}/air")
endfunction()
