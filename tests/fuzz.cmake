# Fuzz targets. The plain driver runs the target over fixed and pseudo-random
# inputs as an ordinary test on every variant; QOR_FUZZ adds the libFuzzer
# binary when the compiler is clang and supports -fsanitize=fuzzer.
option(QOR_FUZZ "build libFuzzer targets (clang only)" OFF)

add_executable(fuzz_bitstream_driver fuzz/fuzz_bitstream.cpp fuzz/fuzz_driver_main.cpp)
target_link_libraries(fuzz_bitstream_driver PRIVATE lvvc1dec)
add_test(NAME fuzz_bitstream_driver COMMAND fuzz_bitstream_driver)
set_tests_properties(fuzz_bitstream_driver PROPERTIES TIMEOUT 600)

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
    # Coverage feedback from the library code too, not only the target.
    target_compile_options(lvvc1dec PRIVATE -fsanitize=fuzzer-no-link)
    add_executable(fuzz_bitstream fuzz/fuzz_bitstream.cpp)
    target_link_libraries(fuzz_bitstream PRIVATE lvvc1dec)
    target_compile_options(fuzz_bitstream PRIVATE -fsanitize=fuzzer)
    target_link_options(fuzz_bitstream PRIVATE -fsanitize=fuzzer)
  else()
    message(WARNING "QOR_FUZZ: the compiler is not clang with -fsanitize=fuzzer; libFuzzer targets not built")
  endif()
endif()
