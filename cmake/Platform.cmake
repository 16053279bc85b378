# Each seam that touches the operating system has one file per platform beside its
# platform-neutral header: Name.h, NamePosix.cpp, NameWindows.cpp. The build picks the
# platform's file; nothing above the seams asks which platform it runs on.
if(WIN32)
  set(NIMBO_PLATFORM Windows)
  # windows.h without its min and max macros, which would break std::min and std::max.
  add_compile_definitions(NOMINMAX)
else()
  set(NIMBO_PLATFORM Posix)
endif()

# nimbo_platform_sources(target Name...): adds Name<platform>.cpp of the current folder.
function(nimbo_platform_sources target)
  foreach(name ${ARGN})
    target_sources(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/${name}${NIMBO_PLATFORM}.cpp)
  endforeach()
endfunction()

# Linux and macOS share the POSIX files; the few calls in which the two differ sit in
# Name<system>.cpp (NameLinux.cpp, NameMacOS.cpp), picked the same way.
if(APPLE)
  set(NIMBO_SYSTEM MacOS)
elseif(WIN32)
  set(NIMBO_SYSTEM Windows)
else()
  set(NIMBO_SYSTEM Linux)
endif()

# nimbo_system_sources(target Name...): adds Name<system>.cpp of the current folder.
function(nimbo_system_sources target)
  foreach(name ${ARGN})
    target_sources(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/${name}${NIMBO_SYSTEM}.cpp)
  endforeach()
endfunction()
