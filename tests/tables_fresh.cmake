# The committed code-table sources must match their generator's output for the
# shared code-table data (the WMV ones: without extra tables). Host builds
# only: the generators run on the build machine, and one check is enough for
# all variants. A generator exits 77 with a SKIP line when the data folder is
# missing.
if(NOT CMAKE_CROSSCOMPILING)
  find_package(Python3 COMPONENTS Interpreter)
  if(Python3_Interpreter_FOUND)
    function(qor_tables_fresh_test name generator folder)
      add_test(NAME ${name}
        COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/${generator} --check
                --input ${QOR_SHARED_DIR}/vc1-tables
                --output-dir ${CMAKE_SOURCE_DIR}/VideoCodec/LvVC1DecLib/src/${folder})
      set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
    endfunction()
    qor_tables_fresh_test(vlc_tables_fresh gen_vlc_tables.py bitstream)
    qor_tables_fresh_test(wmv_tables_fresh gen_wmv_tables.py wmv)
  else()
    message(STATUS "python3 not found: the code-table freshness tests are not added")
  endif()
endif()
