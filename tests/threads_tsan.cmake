# Two video sessions and two renderer streams in two threads each, under
# ThreadSanitizer (host build only, like sal_tsan_stress). The programs are
# built from the libraries' own source lists, compiled again with the
# sanitizer; only the container reader stays an ordinary library.
if(QOR_VARIANT STREQUAL "host" AND NOT QOR_SANITIZE AND NOT QOR_FUZZ)
  include(CheckCXXSourceCompiles)
  set(CMAKE_REQUIRED_FLAGS "-fsanitize=thread")
  set(CMAKE_REQUIRED_LINK_OPTIONS "-fsanitize=thread")
  check_cxx_source_compiles("int main() { return 0; }" QOR_HAVE_TSAN)
  unset(CMAKE_REQUIRED_FLAGS)
  unset(CMAKE_REQUIRED_LINK_OPTIONS)
  if(QOR_HAVE_TSAN)
    # Sources, include folders and definitions of the given library targets.
    function(qor_tsan_program name main)
      set(sources ${main})
      foreach(lib ${ARGN})
        get_target_property(dir ${lib} SOURCE_DIR)
        get_target_property(srcs ${lib} SOURCES)
        foreach(s ${srcs})
          if(IS_ABSOLUTE ${s})
            set(abs ${s})
          else()
            set(abs ${dir}/${s})
          endif()
          list(APPEND sources ${abs})
          # Per-file options (a file with its own instruction set) come along.
          get_source_file_property(opts ${abs} DIRECTORY ${dir} COMPILE_OPTIONS)
          if(opts)
            set_source_files_properties(${abs} PROPERTIES COMPILE_OPTIONS "${opts}")
          endif()
        endforeach()
      endforeach()
      add_executable(${name} ${sources})
      foreach(lib ${ARGN})
        target_include_directories(${name} PRIVATE $<TARGET_PROPERTY:${lib},INCLUDE_DIRECTORIES>)
        target_compile_definitions(${name} PRIVATE $<TARGET_PROPERTY:${lib},COMPILE_DEFINITIONS>)
      endforeach()
      target_compile_options(${name} PRIVATE -fsanitize=thread -fno-omit-frame-pointer)
      target_link_options(${name} PRIVATE -fsanitize=thread)
      find_package(Threads REQUIRED)
      target_link_libraries(${name} PRIVATE Threads::Threads)
      # Without address randomisation where the machine allows it (see sal_tsan.cmake).
      add_test(NAME ${name} COMMAND sh -c
        "if setarch \"$(uname -m)\" -R true 2>/dev/null; then exec setarch \"$(uname -m)\" -R \"$0\"; else exec \"$0\"; fi"
        $<TARGET_FILE:${name}>)
      set_tests_properties(${name} PROPERTIES TIMEOUT 300 SKIP_RETURN_CODE 77
        ENVIRONMENT "TSAN_OPTIONS=halt_on_error=1:exitcode=66")
    endfunction()
    qor_tsan_program(video_sessions_tsan ${CMAKE_CURRENT_SOURCE_DIR}/threads/video_sessions_tsan.cpp
                     qorcal_front lvvc1dec qor_android_log)
    target_link_libraries(video_sessions_tsan PRIVATE qorplay_media)
    target_include_directories(video_sessions_tsan PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/support)
    target_compile_definitions(video_sessions_tsan PRIVATE QOR_SHARED_DIR="${QOR_SHARED_DIR}")

    # The effect engine and the speed control stay ordinary libraries: the
    # streams play without effects, and their per-CPU clones are chosen by
    # resolvers that run before the sanitizer's runtime is up.
    qor_tsan_program(renderers_tsan ${CMAKE_CURRENT_SOURCE_DIR}/threads/renderers_tsan.cpp
                     qor_ralbody_audio qor_sal qor_audio_track qor_android_log)
    target_link_libraries(renderers_tsan PRIVATE qor_speed qor_effects)
  endif()
endif()
