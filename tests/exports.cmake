# The deliverable exports exactly the names of its version script.
if(TARGET qorcal_wmv)
  set(QOR_NM_TOOL "${CMAKE_NM}")
  if(NOT QOR_NM_TOOL)
    set(QOR_NM_TOOL nm)
  endif()
  set(QOR_READELF_TOOL "${CMAKE_READELF}")
  if(NOT QOR_READELF_TOOL)
    set(QOR_READELF_TOOL readelf)
  endif()
  add_test(NAME exports_${QOR_WMV_LIBNAME}
    COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/check_exports.sh ${QOR_NM_TOOL}
            $<TARGET_FILE:qorcal_wmv> ${CMAKE_SOURCE_DIR}/CALBody/exports.map ${QOR_READELF_TOOL})
endif()
