set(QOR_ARCH_FLAGS "-march=armv7-a -mfpu=neon -mfloat-abi=softfp")
set(QOR_VARIANT armv7 CACHE STRING "" FORCE)
include(${CMAKE_CURRENT_LIST_DIR}/arm-common.cmake)
