# Tests of device control: the kernel's connection to unitd and DeviceIoControl.
file(GLOB OZKERNEL_DEVICE_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/device_*_test.cpp)
oz_test(ozkernel_device_tests SOURCES ${OZKERNEL_DEVICE_TESTS} LIBS ozplatform oztestsupport DEPENDS unitd)
# The tests open devices below CreateFile too, through the kernel's own entry point.
target_include_directories(ozkernel_device_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/../src)
# The transport-stream port's checksum is zlib's.
find_package(ZLIB REQUIRED)
target_link_libraries(ozkernel_device_tests PRIVATE ZLIB::ZLIB)
