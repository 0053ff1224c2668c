# The speed control gives the same output on every variant: a fixed input at
# several speeds is checksummed against values kept in the tree.
add_executable(speed_bitexact speed_bitexact/speed_bitexact.cpp)
qor_test_program(speed_bitexact)
target_link_libraries(speed_bitexact PRIVATE qor_speed)
add_test(NAME speed_bitexact
  COMMAND speed_bitexact ${CMAKE_CURRENT_SOURCE_DIR}/speed_bitexact/expected.txt)
