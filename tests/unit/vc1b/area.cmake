# The sample-file tests read real access units with the qorplay container readers.
target_link_libraries(${QOR_TEST_TARGET} PRIVATE qorplay_media)
