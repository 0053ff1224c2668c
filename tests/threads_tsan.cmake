# Two video sessions and two renderer streams in two threads each, under
# ThreadSanitizer (host build only, like sal_tsan_stress). The programs are
# built from the libraries' own source lists, compiled again with the
# sanitizer; only the container reader stays an ordinary library.
include(${CMAKE_CURRENT_LIST_DIR}/tsan_program.cmake)
if(QOR_TSAN_PROGRAMS)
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
