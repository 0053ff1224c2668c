# The renderer with the real adaptation layer, speed control and effect engine.
target_link_libraries(${QOR_TEST_TARGET} PRIVATE qor_ralbody_audio_all)
