# The zips for Windows users, in the build folder of a Windows build:
#   cmake --build <build> --target nimbo-cli-zip
#     nimbo-cli-<version>-windows.zip: nimbo-cli.exe, the README and the licence texts (the
#     project's, and those of hidapi, nlohmann-json and the MinGW-w64 runtime, compiled in)
#   cmake --build <build> --target nimbo-configurator-zip
#     nimbo-configurator-<version>-windows.zip: the window and nimbo-cli.exe, the README, the
#     project's licence and those of what is linked in statically (Qt and the third-party
#     parts compiled into it, hidapi). Only with a static Qt (scripts/windows-qt.sh): with a
#     shared one, Qt's DLLs go beside the program instead (windeployqt).
if(NOT WIN32 OR NOT TARGET nimbo-cli)
  return()
endif()

# nimbo_windows_zip(TARGET NAME PROGRAMS... [LICENCE_FOLDERS destination=folder...])
function(nimbo_windows_zip target name)
  cmake_parse_arguments(arg "" "" "PROGRAMS;LICENCE_FOLDERS" ${ARGN})
  set(pack_dir ${CMAKE_BINARY_DIR}/${name})
  set(files ${PROJECT_SOURCE_DIR}/README.md)
  foreach(program ${arg_PROGRAMS})
    list(APPEND files $<TARGET_FILE:${program}>)
  endforeach()
  foreach(licence LICENSE LICENSE.txt LICENSE.md COPYING)
    if(EXISTS ${PROJECT_SOURCE_DIR}/${licence})
      list(APPEND files ${PROJECT_SOURCE_DIR}/${licence})
    endif()
  endforeach()
  set(copies "")
  # hidapi is linked into nimbo-cli and the window; its licence travels with them.
  if(NIMBO_HIDAPI_SOURCE AND EXISTS ${NIMBO_HIDAPI_SOURCE}/LICENSE-bsd.txt)
    list(APPEND copies COMMAND ${CMAKE_COMMAND} -E copy ${NIMBO_HIDAPI_SOURCE}/LICENSE-bsd.txt
                                ${pack_dir}/LICENSE-hidapi.txt)
  endif()
  # Compiled in as well: nlohmann-json's headers (the JSON output of nimbo-cli) and, linked
  # with -static by MinGW-w64, its runtime with winpthreads. Their notices are taken from
  # the Debian packages that the cross build uses.
  foreach(pair nlohmann-json=/usr/share/doc/nlohmann-json3-dev/copyright
               mingw-w64-runtime=/usr/share/doc/mingw-w64-x86-64-dev/copyright)
    string(REPLACE "=" ";" pair "${pair}")
    list(GET pair 0 part)
    list(GET pair 1 notice)
    if(MINGW AND EXISTS ${notice})
      list(APPEND copies COMMAND ${CMAKE_COMMAND} -E copy ${notice} ${pack_dir}/LICENSE-${part}.txt)
    endif()
  endforeach()
  foreach(pair ${arg_LICENCE_FOLDERS})
    string(REPLACE "=" ";" pair "${pair}")
    list(GET pair 0 destination)
    list(GET pair 1 folder)
    list(APPEND copies COMMAND ${CMAKE_COMMAND} -E copy_directory ${folder} ${pack_dir}/${destination})
  endforeach()
  add_custom_target(${target}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${pack_dir} ${pack_dir}.zip
    COMMAND ${CMAKE_COMMAND} -E make_directory ${pack_dir}
    COMMAND ${CMAKE_COMMAND} -E copy ${files} ${pack_dir}
    ${copies}
    COMMAND ${CMAKE_COMMAND} -E tar cf ${name}.zip --format=zip ${name}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    DEPENDS ${arg_PROGRAMS}
    COMMENT "Packing ${name}.zip"
    VERBATIM)
endfunction()

nimbo_windows_zip(nimbo-cli-zip nimbo-cli-${PROJECT_VERSION}-windows PROGRAMS nimbo-cli)

if(TARGET nimbo-configurator)
  # Qt's targets were found in src/app; here they are found again, from the same place.
  find_package(Qt6 REQUIRED COMPONENTS Core)
  get_target_property(qt_type Qt6::Core TYPE)
  # scripts/windows-qt.sh installs the licences of Qt and of the parts compiled into it.
  set(qt_licences ${QT6_INSTALL_PREFIX}/licenses)
  if(qt_type STREQUAL "STATIC_LIBRARY")
    if(NOT EXISTS ${qt_licences}/LGPL-3.0-only.txt)
      message(FATAL_ERROR "The static Qt in ${QT6_INSTALL_PREFIX} has no licenses/ folder to pack "
                          "with the window: build it with scripts/windows-qt.sh.")
    endif()
    nimbo_windows_zip(nimbo-configurator-zip nimbo-configurator-${PROJECT_VERSION}-windows
      PROGRAMS nimbo-configurator nimbo-cli
      LICENCE_FOLDERS licenses/qt=${qt_licences})
  endif()
endif()
