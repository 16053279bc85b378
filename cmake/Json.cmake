# JSON documents (nimbo-cli --json) are written with nlohmann-json, which Debian ships as
# nlohmann-json3-dev. It is headers only: a cross build, which looks for packages only
# under its target's root, takes the build machine's headers, copied on their own into
# the build folder so that no other header of the build machine comes along.
find_package(nlohmann_json 3 QUIET)
if(NOT nlohmann_json_FOUND)
  find_path(NIMBO_NLOHMANN_JSON_ROOT nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH NO_DEFAULT_PATH)
  if(NOT NIMBO_NLOHMANN_JSON_ROOT)
    message(FATAL_ERROR "nlohmann-json is missing: install nlohmann-json3-dev (scripts/setup.sh does)")
  endif()
  file(COPY ${NIMBO_NLOHMANN_JSON_ROOT}/nlohmann DESTINATION ${CMAKE_BINARY_DIR}/nlohmann-json)
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
  target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${CMAKE_BINARY_DIR}/nlohmann-json)
endif()
