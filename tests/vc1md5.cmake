# Every variant must decode the first key frame of each WMV3 and WVC1 sample
# to the same pictures: one checked-in MD5 list, compared by vc1md5 itself
# (cross builds run it under their emulator). Skipped without the media folder.
if(TARGET vc1md5)
  add_test(NAME vc1_keyframes_md5
    COMMAND vc1md5 --expect ${CMAKE_CURRENT_SOURCE_DIR}/data/vc1_keyframes.md5 --media-dir ${QOR_SHARED_DIR}/media)
  set_tests_properties(vc1_keyframes_md5 PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 900)
endif()

# The same for the first 30 access units of I/P samples that cover the P
# picture tools: loop filter with overlap, four-vector macroblocks, intensity
# compensation, DQUANT, fixed 8x8 transform, WVC1 P and skipped pictures.
if(TARGET vc1md5)
  add_test(NAME vc1_ppictures_md5
    COMMAND vc1md5 --expect ${CMAKE_CURRENT_SOURCE_DIR}/data/vc1_ppictures.md5 --media-dir ${QOR_SHARED_DIR}/media
            --limit 30)
  set_tests_properties(vc1_ppictures_md5 PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 900)
endif()

# Every access unit of every WMV3 and WVC1 sample against the per-picture
# list (picture type, result, MD5 of the picture handed out, and per file the
# handed-out count next to what the display delay predicts). One test per
# file, so that ctest spreads them over the cores. Emulated builds check the
# first QOR_VC1MD5_EMULATED_UNITS access units of each file: the whole list
# takes too long under qemu. The list's head names the command that
# regenerates it after a deliberate change of the decoded pictures.
set(QOR_VC1MD5_EMULATED_UNITS 100 CACHE STRING "access units per file the emulated builds compare")
set(QOR_VC1_PICTURE_LIST ${CMAKE_CURRENT_SOURCE_DIR}/data/vc1_pictures.md5)
if(TARGET vc1md5 AND EXISTS ${QOR_VC1_PICTURE_LIST})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${QOR_VC1_PICTURE_LIST})
  file(STRINGS ${QOR_VC1_PICTURE_LIST} QOR_VC1_LISTED_FILES REGEX "^file ")
  foreach(line ${QOR_VC1_LISTED_FILES})
    string(SUBSTRING "${line}" 5 -1 name)
    string(REGEX REPLACE "\\.[A-Za-z0-9]+$" "" stem "${name}")
    set(args --expect-pictures ${QOR_VC1_PICTURE_LIST} --media-dir ${QOR_SHARED_DIR}/media --only ${name})
    if(CMAKE_CROSSCOMPILING)
      list(APPEND args --prefix ${QOR_VC1MD5_EMULATED_UNITS})
    endif()
    add_test(NAME vc1_pictures_md5.${stem} COMMAND vc1md5 ${args})
    set_tests_properties(vc1_pictures_md5.${stem} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 900)
  endforeach()
endif()

# The tool's own words: --help answers with the usage, an unknown option is named,
# and picked units keep their numbers in the lines (and PNG names).
if(TARGET vc1md5)
  add_test(NAME vc1md5_help COMMAND vc1md5 --help)
  set_tests_properties(vc1md5_help PROPERTIES PASS_REGULAR_EXPRESSION "--units LIST +only these access units")
  add_test(NAME vc1md5_unknown_option COMMAND vc1md5 --frobnicate x.wmv)
  set_tests_properties(vc1md5_unknown_option PROPERTIES PASS_REGULAR_EXPRESSION "unknown option --frobnicate")
  set(QOR_VC1MD5_UNITS_SAMPLE ${QOR_SHARED_DIR}/media/wmv1_320x240_b.wmv)
  if(EXISTS ${QOR_VC1MD5_UNITS_SAMPLE})
    add_test(NAME vc1md5_units_by_number COMMAND vc1md5 --units 0,12 ${QOR_VC1MD5_UNITS_SAMPLE})
    set_tests_properties(vc1md5_units_by_number PROPERTIES
      PASS_REGULAR_EXPRESSION "wmv1_320x240_b.wmv 0 0 9663e2644b216c4a3bd35f901319837c\nwmv1_320x240_b.wmv 12 0 0d58df4f6e9fbfab3e63ba9de674cbf7")
  else()
    message(STATUS "SKIPPED vc1md5_units_by_number: no sample media at ${QOR_VC1MD5_UNITS_SAMPLE}")
  endif()
endif()

# The writer's coverage streams against the pictures the writer reconstructed
# (tests/data/vc1write, made by tools/vc1write): types, results, MD5s and the
# handed-out count, on every variant.
if(TARGET vc1md5)
  add_test(NAME vc1write_coverage_md5
    COMMAND vc1md5 --expect-pictures ${CMAKE_CURRENT_SOURCE_DIR}/data/vc1write/coverage.md5
            --media-dir ${CMAKE_CURRENT_SOURCE_DIR}/data/vc1write)
  set_tests_properties(vc1write_coverage_md5 PROPERTIES TIMEOUT 600)
endif()
