# Each library of src/ exports its own folder's headers and nothing else: its users include
# them as "folder/Name.h" from a folder of the build tree that holds links to exactly those
# headers. A library sees another's headers only when it links it, so an include against the
# layers (a lower library including a higher one's header) fails to compile.

# nimbo_export_headers(target folder [HEADERS name.h...] [INTERFACE]): without HEADERS,
# every header of the current source folder (not of its subfolders).
function(nimbo_export_headers target folder)
  cmake_parse_arguments(arg "INTERFACE" "" "HEADERS" ${ARGN})
  if(arg_HEADERS)
    list(TRANSFORM arg_HEADERS PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/ OUTPUT_VARIABLE headers)
  else()
    file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  endif()
  set(root ${PROJECT_BINARY_DIR}/include/${target})
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root}/${folder})
  foreach(header IN LISTS headers)
    get_filename_component(name ${header} NAME)
    file(CREATE_LINK ${header} ${root}/${folder}/${name} COPY_ON_ERROR SYMBOLIC)
  endforeach()
  if(arg_INTERFACE)
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()
