set(QOR_ARCH_FLAGS "-march=armv6 -mfloat-abi=softfp -mfpu=vfp")
set(QOR_VARIANT armv6 CACHE STRING "" FORCE)
include(${CMAKE_CURRENT_LIST_DIR}/arm-common.cmake)
