# Every target of the project gets the same warning set through nimbo_warnings.
add_library(nimbo_warnings INTERFACE)
target_compile_options(nimbo_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
  -Wnon-virtual-dtor -Wold-style-cast -Wcast-align -Woverloaded-virtual
  -Wnull-dereference -Wimplicit-fallthrough)
if(NIMBO_WERROR)
  target_compile_options(nimbo_warnings INTERFACE -Werror)
endif()
