# The registration test checks the processor string of this variant.
target_compile_definitions(${QOR_TEST_TARGET} PRIVATE QOR_CPU_STRING="${QOR_CPU_STRING}")
