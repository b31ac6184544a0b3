# pellorin_version_resource(TARGET DESCRIPTION): gives a Windows program its
# version resource (file and product version, description, file name).
function(pellorin_version_resource target description)
  set(PELLORIN_DESCRIPTION "${description}")
  set(PELLORIN_INTERNAL_NAME "${target}")
  get_target_property(output_name ${target} OUTPUT_NAME)
  if(NOT output_name)
    set(output_name ${target})
  endif()
  set(PELLORIN_FILE_NAME "${output_name}.exe")
  set(PELLORIN_VERSION_COMMAS
    "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")
  set(rc "${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc")
  configure_file("${PROJECT_SOURCE_DIR}/front/win32/resources/version.rc.in" "${rc}" @ONLY)
  target_sources(${target} PRIVATE "${rc}")
endfunction()

# pellorin_console_manifest(TARGET): gives a console program the manifest of
# front/win32/resources/TARGET.exe.manifest (no elevation, long paths, the
# Windows versions it knows); the window's own is in its pellorin.rc.
function(pellorin_console_manifest target)
  set(PELLORIN_VERSION4 "${PROJECT_VERSION}.0")
  set(manifest "${CMAKE_CURRENT_BINARY_DIR}/${target}.exe.manifest")
  configure_file("${PROJECT_SOURCE_DIR}/front/win32/resources/${target}.exe.manifest"
    "${manifest}" @ONLY)
  set(rc "${CMAKE_CURRENT_BINARY_DIR}/${target}_manifest.rc")
  file(WRITE "${rc}" "#include <windows.h>\nCREATEPROCESS_MANIFEST_RESOURCE_ID RT_MANIFEST \"${manifest}\"\n")
  set_property(SOURCE "${rc}" APPEND PROPERTY OBJECT_DEPENDS "${manifest}")
  target_sources(${target} PRIVATE "${rc}")
endfunction()
