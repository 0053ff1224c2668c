# The writer's library and the container readers that open its streams.
target_link_libraries(${QOR_TEST_TARGET} PRIVATE vc1write_lib qorplay_media)
