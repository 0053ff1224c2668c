# End-to-end runs of the qorplay program against a fake video plug-in (host builds only:
# the program loads plug-ins with dlopen and only exists where it can run).
set(QORPLAY_PROGRAM_TESTS
  qorplay_program/end_of_stream_test.cpp
  qorplay_program/program_test.cpp)
list(APPEND QOR_LISTED_TEST_SOURCES ${QORPLAY_PROGRAM_TESTS})
if(NOT CMAKE_CROSSCOMPILING AND TARGET qorplay)
  add_library(qorplay_fake_plugin SHARED ${CMAKE_CURRENT_SOURCE_DIR}/fake_plugin/fake_plugin.cpp)
  target_include_directories(qorplay_fake_plugin PRIVATE ${CMAKE_SOURCE_DIR}/CALBody/include)
  set_target_properties(qorplay_fake_plugin PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)

  add_executable(test_qorplay_program ${QORPLAY_PROGRAM_TESTS})
  qor_test_program(test_qorplay_program)
  target_link_libraries(test_qorplay_program PRIVATE qorplay_media qorplay_png gtest gtest_main)
  target_include_directories(test_qorplay_program PRIVATE
    ${CMAKE_CURRENT_SOURCE_DIR}/support ${CMAKE_CURRENT_SOURCE_DIR}/fake_plugin)
  target_compile_definitions(test_qorplay_program PRIVATE
    QORPLAY_EXE="$<TARGET_FILE:qorplay>"
    QORPLAY_FAKE_PLUGIN="$<TARGET_FILE:qorplay_fake_plugin>"
    QORPLAY_SHARED_MEDIA="${QOR_SHARED_DIR}/media"
    QORPLAY_WORK_DIR="${CMAKE_BINARY_DIR}/tests/qorplay_eos")
  add_dependencies(test_qorplay_program qorplay qorplay_fake_plugin)
  add_test(NAME qorplay_program COMMAND test_qorplay_program)
  set_tests_properties(qorplay_program PROPERTIES TIMEOUT 300)
endif()
