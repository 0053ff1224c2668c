# Each deliverable exports exactly the names of its version script; the audio
# one also carries its C++ runtime and needs nothing but the C runtime and the
# platform's track library.
set(QOR_NM_TOOL "${CMAKE_NM}")
if(NOT QOR_NM_TOOL)
  set(QOR_NM_TOOL nm)
endif()
set(QOR_READELF_TOOL "${CMAKE_READELF}")
if(NOT QOR_READELF_TOOL)
  set(QOR_READELF_TOOL readelf)
endif()
if(TARGET qorcal_wmv)
  add_test(NAME exports_${QOR_WMV_LIBNAME}
    COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/check_exports.sh ${QOR_NM_TOOL}
            $<TARGET_FILE:qorcal_wmv> ${CMAKE_SOURCE_DIR}/CALBody/exports.map ${QOR_READELF_TOOL})
endif()
if(TARGET qorralbody_audio_gb)
  add_test(NAME exports_qorralbody_audio_gb
    COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/check_exports.sh ${QOR_NM_TOOL}
            $<TARGET_FILE:qorralbody_audio_gb> ${CMAKE_SOURCE_DIR}/Porting_Android/qorRalBody/Audio/exports.map
            ${QOR_READELF_TOOL} $<TARGET_FILE_NAME:qor_audio_track>)
endif()
