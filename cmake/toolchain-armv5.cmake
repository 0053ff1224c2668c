set(QOR_ARCH_FLAGS "-march=armv5te -marm")
set(QOR_VARIANT armv5 CACHE STRING "" FORCE)
include(${CMAKE_CURRENT_LIST_DIR}/arm-common.cmake)
