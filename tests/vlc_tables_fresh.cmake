# The committed VC-1 code-table sources must match the generator's output for
# the shared code-table data. Host builds only: the generator runs on the build
# machine, and one check is enough for all variants.
if(NOT CMAKE_CROSSCOMPILING)
  find_package(Python3 COMPONENTS Interpreter)
  if(Python3_Interpreter_FOUND)
    add_test(NAME vlc_tables_fresh
      COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/gen_vlc_tables.py --check
              --input ${QOR_SHARED_DIR}/vc1-tables
              --output-dir ${CMAKE_SOURCE_DIR}/VideoCodec/LvVC1DecLib/src/bitstream)
    # The generator exits 77 with a SKIP line when the data folder is missing.
    set_tests_properties(vlc_tables_fresh PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
  else()
    message(STATUS "python3 not found: vlc_tables_fresh not added")
  endif()
endif()
