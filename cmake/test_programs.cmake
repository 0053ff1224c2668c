# Build settings of the test programs (never of the libraries they test).
#
# QOR_UNITY_TESTS compiles the files of each test program together as one
# unit, so that the test framework's code is generated once per program
# instead of once per file: the test builds cost about a third (scripts/build.sh
# turns it on). Files that define the same helper names as another file of
# their program are named in QOR_TEST_SOLO_SOURCES and compiled on their own.
# Debug information of optimised test programs is line tables only (-g1):
# backtraces and sanitizer reports still name file and line, and the full form
# costs a test file more than half again of its compile time.
option(QOR_UNITY_TESTS "compile the files of each test program as one unit" OFF)

function(qor_test_program target)
  if(QOR_UNITY_TESTS)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 0)
    # A fixture in an anonymous namespace is fine in its own file; the warning
    # only sees that the unit's file includes it.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
  target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo>:-g1>)
endfunction()
