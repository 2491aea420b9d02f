# Every C and C++ file of the tree as its .clang-format lays it out:
#   cmake -DSOURCE_DIR=. -DCLANG_FORMAT=clang-format-14 -P cmake/check_format.cmake
# fails naming each file that strays. The files are git's when the tree is a clone (so that a
# build folder's generated sources are never read), else every source below SOURCE_DIR outside
# folders named build*.
#
# With -DPLANT=<dir> it checks itself instead: it lays a file that strays and one that keeps the
# style in <dir>, runs the check there, and fails unless exactly the straying file was named.

cmake_minimum_required(VERSION 3.21)

if(NOT CLANG_FORMAT)
    message(FATAL_ERROR "CLANG_FORMAT is not set: install clang-format-14 (scripts/packages.txt)")
endif()

if(PLANT)
    file(REMOVE_RECURSE ${PLANT})
    file(MAKE_DIRECTORY ${PLANT})
    file(COPY_FILE ${CMAKE_CURRENT_LIST_DIR}/../.clang-format ${PLANT}/.clang-format)
    file(WRITE ${PLANT}/strays.cpp "int  Sum(int a,int b){return a+b;}\n")
    file(WRITE ${PLANT}/keeps.cpp "int Sum(int a, int b) { return a + b; }\n")
    execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PLANT} -DCLANG_FORMAT=${CLANG_FORMAT}
                            -P ${CMAKE_CURRENT_LIST_FILE}
                    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(status EQUAL 0 OR NOT out MATCHES "strays.cpp" OR out MATCHES "keeps.cpp")
        message(FATAL_ERROR "the check did not name exactly the straying file (status ${status}):\n${out}")
    endif()
    return()
endif()

set(status 1)
if(EXISTS ${SOURCE_DIR}/.git)
    # git may refuse a clone another user owns; the folders are read then.
    execute_process(COMMAND git ls-files -- "*.h" "*.cpp" "*.c" WORKING_DIRECTORY ${SOURCE_DIR}
                    RESULT_VARIABLE status OUTPUT_VARIABLE listed ERROR_QUIET)
endif()
if(status EQUAL 0)
    string(REPLACE "\n" ";" files "${listed}")
else()
    file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*.h ${SOURCE_DIR}/*.cpp ${SOURCE_DIR}/*.c)
    list(FILTER files EXCLUDE REGEX "^(build[^/]*|\\.git)/")
endif()
list(FILTER files EXCLUDE REGEX "^$")

execute_process(COMMAND ${CLANG_FORMAT} --dry-run -Werror ${files} WORKING_DIRECTORY ${SOURCE_DIR}
                RESULT_VARIABLE status ERROR_VARIABLE report)
if(NOT status EQUAL 0)
    string(REGEX MATCHALL "[^\n]+: error: code should be clang-formatted" strays "${report}")
    list(TRANSFORM strays REPLACE ":[0-9]+:[0-9]+: error: code should be clang-formatted" "")
    list(REMOVE_DUPLICATES strays)
    list(JOIN strays "\n  " named)
    if(named)
        message(FATAL_ERROR "files that stray from .clang-format (clang-format-14 -i FILE lays them out):\n  ${named}")
    endif()
    message(FATAL_ERROR "clang-format failed:\n${report}")
endif()
