# `cmake --build <build> --target nimbo-cli-zip` in a Windows build: nimbo-cli.exe with the
# README and the licence texts in nimbo-cli-<version>-windows.zip in the build folder.
if(NOT WIN32 OR NOT TARGET nimbo-cli)
  return()
endif()

set(pack_name nimbo-cli-${PROJECT_VERSION}-windows)
set(pack_dir ${CMAKE_BINARY_DIR}/${pack_name})
set(pack_files $<TARGET_FILE:nimbo-cli> ${PROJECT_SOURCE_DIR}/README.md)
foreach(licence LICENSE LICENSE.txt LICENSE.md COPYING)
  if(EXISTS ${PROJECT_SOURCE_DIR}/${licence})
    list(APPEND pack_files ${PROJECT_SOURCE_DIR}/${licence})
  endif()
endforeach()
# hidapi is linked into the program; its licence travels with it.
set(hidapi_licence_copy "")
if(NIMBO_HIDAPI_SOURCE AND EXISTS ${NIMBO_HIDAPI_SOURCE}/LICENSE-bsd.txt)
  set(hidapi_licence_copy COMMAND ${CMAKE_COMMAND} -E copy ${NIMBO_HIDAPI_SOURCE}/LICENSE-bsd.txt
                                  ${pack_dir}/LICENSE-hidapi.txt)
endif()

add_custom_target(nimbo-cli-zip
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${pack_dir} ${pack_dir}.zip
  COMMAND ${CMAKE_COMMAND} -E make_directory ${pack_dir}
  COMMAND ${CMAKE_COMMAND} -E copy ${pack_files} ${pack_dir}
  ${hidapi_licence_copy}
  COMMAND ${CMAKE_COMMAND} -E tar cf ${pack_name}.zip --format=zip ${pack_name}
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  DEPENDS nimbo-cli
  COMMENT "Packing ${pack_name}.zip"
  VERBATIM)
