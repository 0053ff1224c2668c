# Every variant must decode the first key frame of each WMV3 and WVC1 sample
# to the same pictures: one checked-in MD5 list, compared by vc1md5 itself
# (cross builds run it under their emulator). Skipped without the media folder.
if(TARGET vc1md5)
  add_test(NAME vc1_keyframes_md5
    COMMAND vc1md5 --expect ${CMAKE_CURRENT_SOURCE_DIR}/data/vc1_keyframes.md5 --media-dir ${QOR_SHARED_DIR}/media)
  set_tests_properties(vc1_keyframes_md5 PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 900)
endif()
