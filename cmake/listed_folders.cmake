# qor_add_listed_folders(LIST_NAME): adds every folder that the list names,
# then stops when a folder beside them has a CMakeLists.txt that the list does
# not name: it would silently drop out of the build (for instance after a merge).
function(qor_add_listed_folders list_name)
  foreach(dir ${${list_name}})
    add_subdirectory(${dir})
  endforeach()
  file(GLOB on_disk RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} CONFIGURE_DEPENDS */CMakeLists.txt)
  file(RELATIVE_PATH here ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  foreach(f ${on_disk})
    get_filename_component(dir ${f} DIRECTORY)
    if(NOT dir IN_LIST ${list_name})
      message(FATAL_ERROR "${here}/${dir} is not in ${list_name} of ${CMAKE_CURRENT_LIST_FILE}")
    endif()
  endforeach()
endfunction()
