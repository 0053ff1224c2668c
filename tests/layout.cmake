# The decoder library's layout rules: no codec header in common/ or dsp/,
# no codec including the other, architecture names only in dsp/arm and
# dsp/x86, and no two objects of the library calling each other.
find_package(Python3 QUIET COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND)
  add_test(NAME layout
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/check_layout.py
            ${CMAKE_SOURCE_DIR}/VideoCodec/LvVC1DecLib/src --library $<TARGET_FILE:lvvc1dec> --nm ${CMAKE_NM})
endif()
