# End-to-end tests of the Linux shell: the real executable in a real window
# under Xvfb (the wayland-* ones under Weston's headless backend, with no X
# server), a real HTTP server on 127.0.0.1:3001, each test in a private
# network namespace (its own port 3001 and display).
if(NOT TARGET shell_backend OR NOT VANTO_BACKEND STREQUAL "gtk")
  return()
endif()

pkg_check_modules(E2E_X11 REQUIRED IMPORTED_TARGET x11)
add_executable(xprobe ${CMAKE_CURRENT_LIST_DIR}/xprobe.cpp)
target_link_libraries(xprobe PRIVATE PkgConfig::E2E_X11)
add_executable(dragsource ${CMAKE_CURRENT_LIST_DIR}/dragsource.cpp)
target_link_libraries(dragsource PRIVATE PkgConfig::E2E_X11)

# The application over a context whose frontend is a test page of the
# shell's own origin.
vanto_context(e2e_local_context
  CONFIG "${PROJECT_SOURCE_DIR}/config/app.json"
  CAPABILITIES "${PROJECT_SOURCE_DIR}/capabilities"
  FRONTEND "${PROJECT_SOURCE_DIR}/tests/fixtures/e2e-local/frontend"
  ICON "${PROJECT_SOURCE_DIR}/icons/icon.ico")
vanto_app(vanto-e2e-local e2e_local_context)

# The application over a context whose development address does not parse
# (the context tests' fixture).
vanto_context(e2e_bad_dev_url_context
  CONFIG "${PROJECT_SOURCE_DIR}/tests/fixtures/contexts/bad-dev-url/app.json"
  CAPABILITIES "${PROJECT_SOURCE_DIR}/capabilities"
  FRONTEND "${PROJECT_SOURCE_DIR}/frontend"
  ICON "${PROJECT_SOURCE_DIR}/icons/icon.ico")
vanto_app(vanto-e2e-bad-dev-url e2e_bad_dev_url_context)

# The application with a window whose definition enables the zoom keys.
vanto_context(e2e_zoom_keys_context
  CONFIG "${PROJECT_SOURCE_DIR}/tests/fixtures/contexts/zoom-keys/app.json"
  CAPABILITIES "${PROJECT_SOURCE_DIR}/capabilities"
  FRONTEND "${PROJECT_SOURCE_DIR}/frontend"
  ICON "${PROJECT_SOURCE_DIR}/icons/icon.ico")
vanto_app(vanto-e2e-zoom-keys e2e_zoom_keys_context)

find_program(E2E_UNSHARE unshare REQUIRED)
# The accessibility probe runs under the system's Python, where Debian's
# python3-pyatspi lives.
find_program(E2E_SYSTEM_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
set(_e2e_args
  --app $<TARGET_FILE:vanto-ai>
  --local-app $<TARGET_FILE:vanto-e2e-local>
  --xprobe $<TARGET_FILE:xprobe>
  --dragsource $<TARGET_FILE:dragsource>
  --system-python ${E2E_SYSTEM_PYTHON}
  --pages ${CMAKE_CURRENT_LIST_DIR}/pages
  --bad-app $<TARGET_FILE:vanto-e2e-bad-dev-url>
  --run-dev ${PROJECT_SOURCE_DIR}/scripts/run-dev
  --zoom-app $<TARGET_FILE:vanto-e2e-zoom-keys>
  --icon ${PROJECT_SOURCE_DIR}/icons/icon.ico
  --failures ${CMAKE_BINARY_DIR}/e2e-failures)

# The scenarios are the scenario_<name> functions of scenarios/*.py (the
# harness finds them the same way); the test of scenario_<name> is
# e2e_<name>, with dashes for underscores. Editing a scenario file
# configures again, so a new one becomes a test.
file(GLOB _e2e_scenario_files CONFIGURE_DEPENDS "${CMAKE_CURRENT_LIST_DIR}/scenarios/*.py")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_e2e_scenario_files})
set(_e2e_scenarios)
foreach(_path IN LISTS _e2e_scenario_files)
  file(STRINGS "${_path}" _definitions REGEX "^def scenario_[a-z0-9_]+\\(")
  foreach(_definition IN LISTS _definitions)
    string(REGEX REPLACE "^def scenario_([a-z0-9_]+)\\(.*" "\\1" _name "${_definition}")
    string(REPLACE "_" "-" _name "${_name}")
    list(APPEND _e2e_scenarios ${_name})
  endforeach()
endforeach()

# Each scenario has its own network (its own port 3001) and its own /tmp and
# /var/lib/xkb (private_folders.sh says what each holds): scenarios run side
# by side without meeting, and nothing of one run is left for the next.
foreach(scenario IN LISTS _e2e_scenarios)
  add_test(NAME e2e_${scenario}
    COMMAND ${E2E_UNSHARE} -n -m --propagation private --
            sh ${CMAKE_CURRENT_LIST_DIR}/private_folders.sh ${PROJECT_SOURCE_DIR} ${CMAKE_BINARY_DIR}
            python3 ${CMAKE_CURRENT_LIST_DIR}/harness.py ${scenario} ${_e2e_args})
  set_tests_properties(e2e_${scenario} PROPERTIES TIMEOUT 240 LABELS e2e)
endforeach()

# The namespace's folders themselves, for a clone under /tmp with spaces in
# its path.
add_test(NAME e2e_private_folders
  COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/private_folders_test.py ${E2E_UNSHARE}
          ${CMAKE_CURRENT_LIST_DIR}/private_folders.sh)
set_tests_properties(e2e_private_folders PROPERTIES TIMEOUT 60 LABELS e2e)

# The X server the tests start, as they start it.
add_test(NAME e2e_xvfb_never_resets
  COMMAND ${E2E_UNSHARE} -n -m --propagation private --
          sh ${CMAKE_CURRENT_LIST_DIR}/private_folders.sh ${PROJECT_SOURCE_DIR} ${CMAKE_BINARY_DIR}
          python3 ${CMAKE_CURRENT_LIST_DIR}/xvfb_test.py)
set_tests_properties(e2e_xvfb_never_resets PROPERTIES TIMEOUT 60 LABELS e2e)
