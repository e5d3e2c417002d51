# Our own targets build with warnings on; third-party headers come in as SYSTEM through imported targets.
function(sorel_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wnon-virtual-dtor)
endfunction()

# Every .cpp below a folder belongs to the target of that folder: adding a file needs no CMake edit.
function(sorel_sources_below target folder)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${folder}/*.cpp" "${folder}/*.h")
  target_sources(${target} PRIVATE ${sources})
endfunction()
