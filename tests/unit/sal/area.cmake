# The adaptation layer tests reach its internal pieces as well.
target_link_libraries(${QOR_TEST_TARGET} PRIVATE qor_sal)
target_include_directories(${QOR_TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/sal/src)
