# Every target of the project gets the same warning set through nimbo_warnings.
add_library(nimbo_warnings INTERFACE)
if(MSVC)
  # Microsoft's compiler has its own names for the warnings (and UTF-8 sources).
  target_compile_options(nimbo_warnings INTERFACE /W4 /permissive- /utf-8)
  if(NIMBO_WERROR)
    target_compile_options(nimbo_warnings INTERFACE /WX)
  endif()
  return()
endif()
target_compile_options(nimbo_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
  -Wnon-virtual-dtor -Wold-style-cast -Wcast-align -Woverloaded-virtual
  -Wnull-dereference -Wimplicit-fallthrough)
if(NIMBO_WERROR)
  target_compile_options(nimbo_warnings INTERFACE -Werror)
endif()
if(MINGW AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  # GCC 12 for MinGW-w64 reports a false overlap inside libstdc++'s own string
  # concatenation (GCC bug 105329); no code of ours is involved.
  target_compile_options(nimbo_warnings INTERFACE -Wno-restrict)
endif()
