# The renderer with the real adaptation layer and track stand-in; the speed
# control and the effect engine are recording fakes (fake_engines.cpp) so the
# renderer's routing can be checked exactly.
target_link_libraries(${QOR_TEST_TARGET} PRIVATE qor_ralbody_audio qor_sal qor_audio_track)
target_include_directories(${QOR_TEST_TARGET} PRIVATE
  ${CMAKE_SOURCE_DIR}/Porting_Android/qorRalBody/Audio/src
  ${CMAKE_SOURCE_DIR}/audio_effects/speed
  ${CMAKE_SOURCE_DIR}/audio_effects/effects
  ${CMAKE_SOURCE_DIR}/audio_effects/fixed)
