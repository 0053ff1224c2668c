# The committed WMV code-table sources (no extra tables) must match the
# generator's output for the shared VC-1 code-table data. Host builds only.
if(NOT CMAKE_CROSSCOMPILING)
  find_package(Python3 COMPONENTS Interpreter)
  if(Python3_Interpreter_FOUND)
    add_test(NAME wmv_tables_fresh
      COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/gen_wmv_tables.py --check
              --input ${QOR_SHARED_DIR}/vc1-tables
              --output-dir ${CMAKE_SOURCE_DIR}/VideoCodec/LvVC1DecLib/src/wmv)
    set_tests_properties(wmv_tables_fresh PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
  endif()
endif()
