# Fuzz targets (tests/fuzz). Each target is one LLVMFuzzerTestOneInput; a
# plain driver runs it over fixed and pseudo-random inputs as an ordinary
# test on every variant, and over the seed corpora made from the sample
# files. With QOR_FUZZ (clang, see cmake/fuzzing.cmake) each target is also
# built as a libFuzzer binary fuzz_<name>; tests/fuzz/run-fuzzers.sh runs them.
set(qor_fuzz_dir ${CMAKE_CURRENT_SOURCE_DIR}/fuzz)

# name, then the libraries it needs; FUZZ_CODEC_KIND picks a decoder's codec.
set(qor_fuzz_targets bitstream session decoder_wmv1 decoder_wmv2 decoder_wmv3 decoder_wvc1 media effects speed renderer)
set(qor_fuzz_source_decoder_wmv1 fuzz_decoder.cpp)
set(qor_fuzz_source_decoder_wmv2 fuzz_decoder.cpp)
set(qor_fuzz_source_decoder_wmv3 fuzz_decoder.cpp)
set(qor_fuzz_source_decoder_wvc1 fuzz_decoder.cpp)
set(qor_fuzz_kind_decoder_wmv1 1)
set(qor_fuzz_kind_decoder_wmv2 2)
set(qor_fuzz_kind_decoder_wmv3 3)
set(qor_fuzz_kind_decoder_wvc1 4)
set(qor_fuzz_libs_bitstream lvvc1dec_internal)
set(qor_fuzz_libs_session qorcal_front lvvc1dec_internal qor_android_log)
foreach(c wmv1 wmv2 wmv3 wvc1)
  set(qor_fuzz_libs_decoder_${c} lvvc1dec)
endforeach()
set(qor_fuzz_libs_media qorplay_media)
set(qor_fuzz_libs_effects qor_effects)
set(qor_fuzz_libs_speed qor_speed)
set(qor_fuzz_libs_renderer qor_ralbody_audio_all)

function(qor_fuzz_executable exe name)
  if(DEFINED qor_fuzz_source_${name})
    set(src ${qor_fuzz_source_${name}})
  else()
    set(src fuzz_${name}.cpp)
  endif()
  add_executable(${exe} ${qor_fuzz_dir}/${src} ${ARGN})
  target_link_libraries(${exe} PRIVATE ${qor_fuzz_libs_${name}})
  target_include_directories(${exe} PRIVATE ${qor_fuzz_dir})
  if(DEFINED qor_fuzz_kind_${name})
    target_compile_definitions(${exe} PRIVATE FUZZ_CODEC_KIND=${qor_fuzz_kind_${name}})
  endif()
endfunction()

# Seeds from the sample files (and any streams listed in QOR_FUZZ_EXTRA_SEEDS).
add_executable(fuzz_make_seeds ${qor_fuzz_dir}/make_seeds.cpp)
target_link_libraries(fuzz_make_seeds PRIVATE qorplay_media)
target_include_directories(fuzz_make_seeds PRIVATE ${qor_fuzz_dir} ${CMAKE_CURRENT_SOURCE_DIR}/support)
# The stream writer's coverage streams (tests/data/vc1write) take the paths no
# sample takes. The samples are read from the shared folder, whatever it holds.
set(qor_fuzz_coverage_streams
  cov_adv_tools.vc1 cov_b_raw.rcv cov_bfraction.rcv cov_dquant.rcv cov_dquant2.rcv cov_dquant_adv.vc1
  cov_fasttx0.rcv cov_fourmv.rcv cov_multires.rcv cov_mvrange.rcv cov_nonuniform.vc1 cov_odd_size.vc1
  cov_planes_5x3.rcv cov_planes_7x5.vc1 cov_quantizer.rcv cov_rangered.rcv cov_rtm0.rcv cov_simple.rcv
  cov_slices.vc1 cov_tools.rcv)
list(TRANSFORM qor_fuzz_coverage_streams PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/data/vc1write/)
file(GLOB qor_fuzz_samples CONFIGURE_DEPENDS ${QOR_SHARED_DIR}/media/*.wmv ${QOR_SHARED_DIR}/media/*.asf)
set(qor_fuzz_media ${qor_fuzz_samples} ${qor_fuzz_coverage_streams})
set(QOR_FUZZ_EXTRA_SEEDS "" CACHE STRING "more media files to make fuzz seeds from (list)")
set(qor_fuzz_seed_dir ${CMAKE_BINARY_DIR}/fuzz-seeds)
if(NOT qor_fuzz_samples)
  message(STATUS "fuzz seeds: no sample media in ${QOR_SHARED_DIR}/media; video seeds from the coverage streams only")
endif()
add_test(NAME fuzz_make_seeds COMMAND fuzz_make_seeds ${qor_fuzz_seed_dir} ${qor_fuzz_media} ${QOR_FUZZ_EXTRA_SEEDS})
set_tests_properties(fuzz_make_seeds PROPERTIES FIXTURES_SETUP qor_fuzz_seeds TIMEOUT 300)

foreach(name ${qor_fuzz_targets})
  qor_fuzz_executable(fuzz_${name}_driver ${name} ${qor_fuzz_dir}/fuzz_driver_main.cpp)
  add_test(NAME fuzz_${name}_driver COMMAND fuzz_${name}_driver)
  set_tests_properties(fuzz_${name}_driver PROPERTIES TIMEOUT 600)
  add_test(NAME fuzz_${name}_seeds COMMAND fuzz_${name}_driver ${qor_fuzz_seed_dir}/${name})
  set_tests_properties(fuzz_${name}_seeds PROPERTIES TIMEOUT 900 FIXTURES_REQUIRED qor_fuzz_seeds)
  if(QOR_FUZZ)
    qor_fuzz_executable(fuzz_${name} ${name})
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  endif()
endforeach()
