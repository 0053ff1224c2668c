# The listening renders of scripts/render-effects.sh on one second of material,
# so the script and qorrender's generators keep working. Host builds only:
# qorrender exists only where libsndfile is.
if(NOT CMAKE_CROSSCOMPILING AND TARGET qorrender)
  find_package(Python3 COMPONENTS Interpreter)
  if(Python3_Interpreter_FOUND)
    add_test(NAME render_effects_script
      COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/render_effects/check_renders.py
              ${CMAKE_SOURCE_DIR}/scripts/render-effects.sh $<TARGET_FILE:qorrender>
              ${CMAKE_BINARY_DIR}/tests/render_effects_work)
    set_tests_properties(render_effects_script PROPERTIES TIMEOUT 120)
  else()
    message(STATUS "python3 not found: render_effects_script not added")
  endif()
endif()
