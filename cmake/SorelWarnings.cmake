# Our own targets build with warnings on; third-party headers come in as SYSTEM through imported targets.
function(sorel_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wnon-virtual-dtor)
endfunction()

# Every .cpp below a folder belongs to the target of that folder: adding a file needs no CMake edit. Paths
# matching an EXCLUDE regular expression belong to a library of their own.
function(sorel_sources_below target folder)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "EXCLUDE")
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${folder}/*.cpp" "${folder}/*.h")
  foreach(pattern ${arg_EXCLUDE})
    list(FILTER sources EXCLUDE REGEX "${pattern}")
  endforeach()
  target_sources(${target} PRIVATE ${sources})
endfunction()
