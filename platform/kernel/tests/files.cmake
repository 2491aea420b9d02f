# Tests of the unit's file system: paths, files, finding, share modes, change notification.
set(OZKERNEL_FILES_TEST_DIR ${CMAKE_CURRENT_SOURCE_DIR})

# Holds a file open from another process for the share-mode tests.
oz_program(ozkernel_files_holder SOURCES ${OZKERNEL_FILES_TEST_DIR}/files_holder.cpp LIBS ozplatform)

oz_test(ozkernel_files_tests
    SOURCES
        ${OZKERNEL_FILES_TEST_DIR}/files_paths_test.cpp
        ${OZKERNEL_FILES_TEST_DIR}/files_find_test.cpp
        ${OZKERNEL_FILES_TEST_DIR}/files_links_test.cpp
        ${OZKERNEL_FILES_TEST_DIR}/files_io_test.cpp
        ${OZKERNEL_FILES_TEST_DIR}/files_ops_test.cpp
        ${OZKERNEL_FILES_TEST_DIR}/files_share_test.cpp
        ${OZKERNEL_FILES_TEST_DIR}/files_notify_test.cpp
        ${OZKERNEL_FILES_TEST_DIR}/files_shellop_test.cpp
        ${OZKERNEL_FILES_TEST_DIR}/files_version_test.cpp
    LIBS ozplatform
    DEPENDS ozkernel_files_holder)
# The tests reach a few internals (the wildcard matcher, stream devices, the mapping hook).
target_include_directories(ozkernel_files_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/../src)
# Their unit root fixture (files_support.h) is shared with the framework's tests.
target_include_directories(ozkernel_files_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/include)
target_compile_definitions(ozkernel_files_tests PRIVATE OZ_FILES_HOLDER="$<TARGET_FILE:ozkernel_files_holder>"
    OZ_FILE_VERSION="${OZ_FILE_VERSION}")
