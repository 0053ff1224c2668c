target_link_libraries(${QOR_TEST_TARGET} PRIVATE qor_fixed)
