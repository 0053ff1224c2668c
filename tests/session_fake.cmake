# The WMV session against a scriptable fake of the decoder library API, so
# every library outcome can be exercised without real decoding.
add_executable(test_session_fake
  ${CMAKE_CURRENT_SOURCE_DIR}/session_fake/fake_lvvc1dec.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/session_fake/session_fake_test.cpp)
qor_test_program(test_session_fake)
target_include_directories(test_session_fake PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/support
  ${CMAKE_CURRENT_SOURCE_DIR}/session_fake
  ${CMAKE_SOURCE_DIR}/VideoCodec/LvVC1DecLib/include)
target_link_libraries(test_session_fake PRIVATE qorcal_front_internal qor_android_log gtest gtest_main)
add_test(NAME session_fake COMMAND test_session_fake)
