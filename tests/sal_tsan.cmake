# Events, semaphores and mutexes from several threads under ThreadSanitizer:
# the layer's own sources compiled straight into the program.
include(${CMAKE_CURRENT_LIST_DIR}/tsan_program.cmake)
if(QOR_TSAN_PROGRAMS)
  qor_tsan_program(sal_tsan_stress ${CMAKE_CURRENT_SOURCE_DIR}/sal_tsan/sal_stress.cpp qor_sal qor_android_log)
  target_include_directories(sal_tsan_stress PRIVATE ${CMAKE_SOURCE_DIR}/sal/src)
  set_tests_properties(sal_tsan_stress PROPERTIES TIMEOUT 120
    ENVIRONMENT "TSAN_OPTIONS=halt_on_error=1:exitcode=66:second_deadlock_stack=1")
endif()
