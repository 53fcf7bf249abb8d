# The project's one set of compiler warnings.
#
# vanto_warnings is an INTERFACE target holding the flags; every target the
# project builds links it (vanto_link_warnings, called once at the end of the
# top-level CMakeLists.txt, so that a new target cannot be left out). With
# VANTO_WERROR on (`make test` and CI turn it on) a warning fails the build.
option(VANTO_WERROR "Treat compiler warnings as errors" OFF)

add_library(vanto_warnings INTERFACE)
target_compile_options(vanto_warnings INTERFACE
  $<$<CXX_COMPILER_ID:GNU,Clang>:-Wall -Wextra -Wpedantic>
  $<$<AND:$<BOOL:${VANTO_WERROR}>,$<CXX_COMPILER_ID:GNU,Clang>>:-Werror>)

# vanto_link_warnings(<directory>): links vanto_warnings into every target
# that compiles code, defined in <directory> or below it. Folders from outside
# the repository (GoogleTest's sources, added for cross builds) keep their own
# flags.
function(vanto_link_warnings dir)
  cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${dir}" NORMALIZE ours)
  if(NOT ours)
    return()
  endif()
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      target_link_libraries(${target} PRIVATE vanto_warnings)
    endif()
  endforeach()
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    vanto_link_warnings("${sub}")
  endforeach()
endfunction()
