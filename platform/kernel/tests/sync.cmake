# Tests of threads, synchronisation, mappings, sections, processes, time, registry and debug output.
oz_program(ozkernel_sync_helper SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/sync_helper.cpp LIBS ozplatform)

file(GLOB OZKERNEL_SYNC_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/sync_*_test.cpp)
oz_test(ozkernel_sync_tests SOURCES ${OZKERNEL_SYNC_TESTS} LIBS ozplatform DEPENDS ozkernel_sync_helper)
target_compile_definitions(ozkernel_sync_tests PRIVATE OZ_SYNC_HELPER="$<TARGET_FILE:ozkernel_sync_helper>")
# The registry's file format is tested on its own, below the API.
target_include_directories(ozkernel_sync_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/../src)
# The full medium's helpers are the tests' shared ones (headers only).
target_include_directories(ozkernel_sync_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/include)
