# Fuzz targets. The plain driver runs the target over fixed and pseudo-random
# inputs as an ordinary test on every variant; QOR_FUZZ adds the libFuzzer
# binary when the compiler is clang and supports -fsanitize=fuzzer.
option(QOR_FUZZ "build libFuzzer targets (clang only)" OFF)

add_executable(fuzz_bitstream_driver fuzz/fuzz_bitstream.cpp fuzz/fuzz_driver_main.cpp)
target_link_libraries(fuzz_bitstream_driver PRIVATE lvvc1dec_internal)
add_test(NAME fuzz_bitstream_driver COMMAND fuzz_bitstream_driver)
set_tests_properties(fuzz_bitstream_driver PROPERTIES TIMEOUT 600)

# A whole engine-driven session: registration-free entry points of the front
# over the real decoder library.
add_executable(fuzz_session_driver fuzz/fuzz_session.cpp fuzz/fuzz_driver_main.cpp)
target_link_libraries(fuzz_session_driver PRIVATE qorcal_front lvvc1dec_internal qor_android_log)
add_test(NAME fuzz_session_driver COMMAND fuzz_session_driver)
set_tests_properties(fuzz_session_driver PROPERTIES TIMEOUT 600)

if(QOR_FUZZ)
  set(qor_fuzz_ok OFF)
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    include(CheckCXXSourceCompiles)
    set(CMAKE_REQUIRED_FLAGS "-fsanitize=fuzzer")
    set(CMAKE_REQUIRED_LINK_OPTIONS "-fsanitize=fuzzer")
    check_cxx_source_compiles("
      #include <cstddef>
      #include <cstdint>
      extern \"C\" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) { return 0; }"
      QOR_HAVE_LIBFUZZER)
    unset(CMAKE_REQUIRED_FLAGS)
    unset(CMAKE_REQUIRED_LINK_OPTIONS)
    set(qor_fuzz_ok ${QOR_HAVE_LIBFUZZER})
  endif()
  if(qor_fuzz_ok)
    # The code under test is compiled into the target itself so that it gets
    # coverage feedback and sanitizers without changing the library's flags.
    set(qor_lib_src ${CMAKE_SOURCE_DIR}/VideoCodec/LvVC1DecLib/src)
    file(GLOB qor_fuzz_lib_sources CONFIGURE_DEPENDS ${qor_lib_src}/bitstream/*.cpp)
    add_executable(fuzz_bitstream fuzz/fuzz_bitstream.cpp ${qor_fuzz_lib_sources} ${qor_lib_src}/frame/lib_memory.cpp)
    target_include_directories(fuzz_bitstream PRIVATE ${qor_lib_src})
    target_compile_options(fuzz_bitstream PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all)
    target_link_options(fuzz_bitstream PRIVATE -fsanitize=fuzzer,address,undefined)
  else()
    message(WARNING "QOR_FUZZ: the compiler is not clang with -fsanitize=fuzzer; libFuzzer targets not built")
  endif()
endif()
