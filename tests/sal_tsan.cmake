# Events, semaphores and mutexes from several threads under ThreadSanitizer:
# the layer's sources are compiled straight into the program with the
# sanitizer, on the host build only (the asan build cannot mix the two).
if(QOR_VARIANT STREQUAL "host" AND NOT QOR_SANITIZE)
  include(CheckCXXSourceCompiles)
  set(CMAKE_REQUIRED_FLAGS "-fsanitize=thread")
  set(CMAKE_REQUIRED_LINK_OPTIONS "-fsanitize=thread")
  check_cxx_source_compiles("int main() { return 0; }" QOR_HAVE_TSAN)
  unset(CMAKE_REQUIRED_FLAGS)
  unset(CMAKE_REQUIRED_LINK_OPTIONS)
  if(QOR_HAVE_TSAN)
    # The layer's own source list, so that the two never differ.
    get_target_property(qor_sal_tsan_sources qor_sal SOURCES)
    list(FILTER qor_sal_tsan_sources INCLUDE REGEX "\\.cpp$")
    list(TRANSFORM qor_sal_tsan_sources PREPEND ${CMAKE_SOURCE_DIR}/sal/)
    add_executable(sal_tsan_stress ${CMAKE_CURRENT_SOURCE_DIR}/sal_tsan/sal_stress.cpp
                   ${qor_sal_tsan_sources} ${CMAKE_SOURCE_DIR}/platform/android_log/android_log.cpp)
    target_include_directories(sal_tsan_stress PRIVATE ${CMAKE_SOURCE_DIR}/sal/include
                               ${CMAKE_SOURCE_DIR}/sal/src ${CMAKE_SOURCE_DIR}/platform)
    target_compile_options(sal_tsan_stress PRIVATE -fsanitize=thread -fno-omit-frame-pointer)
    target_link_options(sal_tsan_stress PRIVATE -fsanitize=thread)
    find_package(Threads REQUIRED)
    target_link_libraries(sal_tsan_stress PRIVATE Threads::Threads)
    # Without address randomisation where the machine allows it: some kernels
    # randomise more than this sanitizer's memory layout accepts.
    add_test(NAME sal_tsan_stress COMMAND sh -c
      "if setarch \"$(uname -m)\" -R true 2>/dev/null; then exec setarch \"$(uname -m)\" -R \"$0\"; else exec \"$0\"; fi"
      $<TARGET_FILE:sal_tsan_stress>)
    set_tests_properties(sal_tsan_stress PROPERTIES TIMEOUT 120
      ENVIRONMENT "TSAN_OPTIONS=halt_on_error=1:exitcode=66:second_deadlock_stack=1")
  else()
    message(STATUS "ThreadSanitizer not available: sal_tsan_stress not built")
  endif()
endif()
