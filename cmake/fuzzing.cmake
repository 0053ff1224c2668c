# Included by the top-level list when QOR_FUZZ is on. Every library is built
# with coverage feedback and the sanitizers, so the fuzz targets link the
# ordinary libraries; only the targets themselves link the libFuzzer main.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "QOR_FUZZ needs clang: configure with -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++")
endif()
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
if(NOT QOR_HAVE_LIBFUZZER)
  message(FATAL_ERROR "QOR_FUZZ: clang cannot link -fsanitize=fuzzer (install libfuzzer-14-dev and libclang-rt-14-dev: scripts/install-deps.sh fuzz)")
endif()
# function: calls through a pointer of another function type are reported too.
add_compile_options(-fsanitize=fuzzer-no-link,address,undefined,function -fno-sanitize-recover=all
                    -fno-omit-frame-pointer
                    -fsanitize-coverage-ignorelist=${CMAKE_CURRENT_LIST_DIR}/fuzz_coverage_ignore.txt)
add_link_options(-fsanitize=address,undefined)
# clang puts the sanitizer runtimes into executables only: a shared plug-in
# leaves their symbols for the program that loads it.
set(QOR_SHARED_NO_UNDEFINED "")
# Hostile sizes would make every input decode an enormous picture; a fuzzing
# build accepts at most 512 x 288 samples (the smaller samples and their
# seeds still fit) so that each input is cheap.
set(QOR_MAX_PICTURE_SAMPLES 147456 CACHE STRING "largest picture the decoder library accepts, in luma samples")
