# vanto_context(<target> CONFIG <file> CAPABILITIES <dir> FRONTEND <dir> ICON <file>)
#
# Runs the generator over a set of project inputs and builds the generated
# create_context into a static library <target>. The application uses the
# project's own inputs; tests build other contexts from folders under
# tests/fixtures to reach failure paths with real generated code.
function(vanto_context target)
  cmake_parse_arguments(ARG "" "CONFIG;CAPABILITIES;FRONTEND;ICON" "" ${ARGN})
  foreach(req CONFIG CAPABILITIES FRONTEND ICON)
    if(NOT ARG_${req})
      message(FATAL_ERROR "vanto_context(${target}): ${req} is required")
    endif()
  endforeach()

  if(VANTO_HOST_CONTEXTGEN)
    set(gen "${VANTO_HOST_CONTEXTGEN}")
    set(gen_dep "${VANTO_HOST_CONTEXTGEN}")
  elseif(CMAKE_CROSSCOMPILING)
    message(FATAL_ERROR "cross builds need VANTO_HOST_CONTEXTGEN: the contextgen of a build-machine build")
  else()
    set(gen "$<TARGET_FILE:contextgen>")
    set(gen_dep contextgen)
  endif()

  file(GLOB_RECURSE frontend_files CONFIGURE_DEPENDS "${ARG_FRONTEND}/*")
  file(GLOB_RECURSE capability_files CONFIGURE_DEPENDS "${ARG_CAPABILITIES}/*")
  set(out_dir "${CMAKE_CURRENT_BINARY_DIR}/${target}")
  set(out "${out_dir}/create_context.cpp")
  set(rc_values "${out_dir}/app_values.rc")

  add_custom_command(
    OUTPUT "${out}" "${rc_values}"
    COMMAND "${gen}"
            --config "${ARG_CONFIG}"
            --capabilities "${ARG_CAPABILITIES}"
            --frontend "${ARG_FRONTEND}"
            --icon "${ARG_ICON}"
            --out "${out}"
            --rc-values "${rc_values}"
    DEPENDS ${gen_dep} "${ARG_CONFIG}" "${ARG_ICON}" ${frontend_files} ${capability_files}
    COMMENT "Generating the application context ${target}"
    VERBATIM)

  add_library(${target} STATIC "${out}")
  target_link_libraries(${target} PUBLIC shell_core)
  set_target_properties(${target} PROPERTIES VANTO_RC_VALUES "${rc_values}")
endfunction()
