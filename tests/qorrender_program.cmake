# End-to-end runs of qorrender through the real audio plug-in (host builds
# with libsndfile only: the program exists only there).
set(QORRENDER_PROGRAM_TESTS qorrender_program/qorrender_test.cpp)
list(APPEND QOR_LISTED_TEST_SOURCES ${QORRENDER_PROGRAM_TESTS})
if(NOT CMAKE_CROSSCOMPILING AND TARGET qorrender)
  add_executable(test_qorrender_program ${QORRENDER_PROGRAM_TESTS})
  qor_test_program(test_qorrender_program)
  target_link_libraries(test_qorrender_program PRIVATE PkgConfig::SNDFILE gtest gtest_main)
  target_include_directories(test_qorrender_program PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/support)
  target_compile_definitions(test_qorrender_program PRIVATE
    QORRENDER_EXE="$<TARGET_FILE:qorrender>"
    QORRENDER_WORK_DIR="${CMAKE_BINARY_DIR}/tests/qorrender_work")
  add_dependencies(test_qorrender_program qorrender qorralbody_audio_gb)
  add_test(NAME qorrender_program COMMAND test_qorrender_program)
  set_tests_properties(qorrender_program PROPERTIES TIMEOUT 300)
endif()
