# The Windows executable, run under Wine: its import table, the
# missing-runtime dialog, a failing context, and the backend's unit tests.
# Only in the Windows (cross) build; ctest --preset windows runs them.
if(NOT (CMAKE_CROSSCOMPILING AND WIN32))
  return()
endif()

find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(_dir "${CMAKE_CURRENT_LIST_DIR}")
set(_state "${CMAKE_BINARY_DIR}/wine-test")
set(_reference "${VANTO_TESTDATA}/webview2-abi.md")
set(_supplement "${VANTO_TESTDATA}/webview2-abi-supplement.md")
set(_reference_windows "${VANTO_TESTDATA}/webview2-abi-windows.md")

# GoogleTest for the target, from Debian's sources.
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL SYSTEM)
target_compile_options(gtest PRIVATE -Og)  # test code: a quick build, as the tests' own
target_compile_options(gtest_main PRIVATE -Og)

# One Xvfb display and one throwaway prefix for the whole run, its desktop
# kept up from start to end (desktop_keeper.cpp says why).
add_executable(desktop_keeper WIN32 "${_dir}/desktop_keeper.cpp")
target_link_libraries(desktop_keeper PRIVATE shell32)
target_link_options(desktop_keeper PRIVATE -static)
add_test(NAME wine_setup
  COMMAND "${Python3_EXECUTABLE}" "${_dir}/wine_env.py" setup "${_state}" "$<TARGET_FILE:desktop_keeper>")
add_test(NAME wine_cleanup COMMAND "${Python3_EXECUTABLE}" "${_dir}/wine_env.py" cleanup "${_state}")
set_tests_properties(wine_setup PROPERTIES FIXTURES_SETUP wine TIMEOUT 300)
set_tests_properties(wine_cleanup PROPERTIES FIXTURES_CLEANUP wine TIMEOUT 120)

function(vanto_wine_test name)
  add_test(NAME ${name} COMMAND ${ARGN})
  set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wine RESOURCE_LOCK wine TIMEOUT 240)
endfunction()

# The executable needs nothing beside it.
add_test(NAME windows_imports
  COMMAND "${Python3_EXECUTABLE}" "${_dir}/imports_test.py" "${CMAKE_OBJDUMP}" "$<TARGET_FILE:vanto-ai>")

# No runtime under Wine: the dialog, Escape, status 101 and the report; the
# same with the browser-folder variable pointing at an empty folder.
vanto_wine_test(windows_missing_runtime_dialog
  "${Python3_EXECUTABLE}" "${_dir}/app_test.py" "${_state}" "$<TARGET_FILE:vanto-ai>" dialog
  --screenshot "${CMAKE_BINARY_DIR}/missing-runtime-dialog.png")
vanto_wine_test(windows_missing_runtime_empty_browser_folder
  "${Python3_EXECUTABLE}" "${_dir}/app_test.py" "${_state}" "$<TARGET_FILE:vanto-ai>" dialog
  --browser-folder "${CMAKE_BINARY_DIR}/empty-browser-folder")
# An administrators' policy names the folder instead.
vanto_wine_test(windows_missing_runtime_browser_folder_policy
  "${Python3_EXECUTABLE}" "${_dir}/app_test.py" "${_state}" "$<TARGET_FILE:vanto-ai>" dialog
  --browser-folder-policy "${CMAKE_BINARY_DIR}/empty-policy-browser-folder")

# A context whose development address does not parse: 101 and no window.
vanto_context(win_ctx_bad_dev_url
  CONFIG "${PROJECT_SOURCE_DIR}/tests/fixtures/contexts/bad-dev-url/app.json"
  CAPABILITIES "${PROJECT_SOURCE_DIR}/capabilities"
  FRONTEND "${PROJECT_SOURCE_DIR}/frontend"
  ICON "${PROJECT_SOURCE_DIR}/icons/icon.ico")
vanto_app(vanto-bad-context win_ctx_bad_dev_url)
vanto_wine_test(windows_context_failure
  "${Python3_EXECUTABLE}" "${_dir}/app_test.py" "${_state}" "$<TARGET_FILE:vanto-bad-context>" no-window)

# The backend's own unit tests, as a Windows program under Wine.
add_executable(win32_test "${_dir}/win32_test.cpp" "${_dir}/webview2_abi.cpp" "${_dir}/webview2_abi_test.cpp"
  "${_dir}/bridge_win32_test.cpp")
target_include_directories(win32_test PRIVATE "${PROJECT_SOURCE_DIR}/shell/src")
target_link_libraries(win32_test PRIVATE shell_backend shell_internal app_context nlohmann_json::nlohmann_json gtest_main)
target_compile_definitions(win32_test PRIVATE VANTO_WEBVIEW2_REFERENCE="Z:${_reference}"
  VANTO_WEBVIEW2_SUPPLEMENT="Z:${_supplement}"
  VANTO_WEBVIEW2_REFERENCE_WINDOWS="Z:${_reference_windows}")
vanto_wine_test(windows_backend_unit
  "${Python3_EXECUTABLE}" "${_dir}/wine_env.py" run "${_state}" -- "$<TARGET_FILE:win32_test>")
# The same window with the display at 150 %: 1280 x 840 logical pixels open
# as 1920 x 1260.
vanto_wine_test(windows_window_at_150_percent
  "${Python3_EXECUTABLE}" "${_dir}/wine_env.py" run "${_state}" --dpi 144 -- "$<TARGET_FILE:win32_test>"
  --gtest_filter=MainWindowUnderWine.*)

# The portable core's own unit tests, built for Windows and run under Wine:
# the same parsers, admission, bridge, path rules and start-up code as on
# Linux (the path commands answer by Windows rules here). One
# program keeps Wine start-ups few. Unix paths in them reach the files
# through Wine's Z: drive.
add_executable(portable_core_test
  "${PROJECT_SOURCE_DIR}/tests/unit/text/url_test.cpp"
  "${PROJECT_SOURCE_DIR}/tests/unit/text/idna_test.cpp"
  "${PROJECT_SOURCE_DIR}/tests/unit/text/semver_test.cpp"
  "${PROJECT_SOURCE_DIR}/tests/unit/access/acl_admission_test.cpp"
  "${PROJECT_SOURCE_DIR}/tests/unit/bridge/bridge_test.cpp"
  "${PROJECT_SOURCE_DIR}/tests/unit/bridge/envelope_test.cpp"
  "${PROJECT_SOURCE_DIR}/tests/unit/bridge/handlers/path_rules_test.cpp"
  "${PROJECT_SOURCE_DIR}/tests/unit/start/startup_test.cpp"
  "${PROJECT_SOURCE_DIR}/tests/unit/start/fatal_test.cpp"
  "${PROJECT_SOURCE_DIR}/tests/unit/start/thread_test.cpp"
  "${PROJECT_SOURCE_DIR}/tests/unit/start/app_identity_test.cpp"
  "${PROJECT_SOURCE_DIR}/tests/unit/context/context_test.cpp"
  "${PROJECT_SOURCE_DIR}/tests/unit/serving/origin_rules_test.cpp"
  "${PROJECT_SOURCE_DIR}/tests/unit/serving/pages_test.cpp"
  "${PROJECT_SOURCE_DIR}/tests/unit/web_app/certificate_page_test.cpp"
  "${PROJECT_SOURCE_DIR}/tests/unit/web_app/context_menu_test.cpp"
  "${PROJECT_SOURCE_DIR}/tests/unit/web_app/downloads_test.cpp"
  "${PROJECT_SOURCE_DIR}/tests/unit/web_app/files_test.cpp"
  "${PROJECT_SOURCE_DIR}/tests/unit/web_app/new_windows_test.cpp"
  "${PROJECT_SOURCE_DIR}/tests/unit/web_app/notices_test.cpp"
  "${PROJECT_SOURCE_DIR}/tests/unit/web_app/notifications_test.cpp"
  "${PROJECT_SOURCE_DIR}/tests/unit/web_app/offline_page_test.cpp"
  "${PROJECT_SOURCE_DIR}/tests/unit/web_app/origin_bar_test.cpp"
  "${PROJECT_SOURCE_DIR}/tests/unit/web_app/page_tools_test.cpp"
  "${PROJECT_SOURCE_DIR}/tests/unit/web_app/paste_test.cpp"
  "${PROJECT_SOURCE_DIR}/tests/unit/web_app/permissions_test.cpp"
  "${PROJECT_SOURCE_DIR}/tests/unit/web_app/recovery_test.cpp"
  "${PROJECT_SOURCE_DIR}/tests/unit/web_app/shortcuts_test.cpp"
  "${PROJECT_SOURCE_DIR}/tests/unit/web_app/window_rules_test.cpp"
  "${PROJECT_SOURCE_DIR}/tests/unit/view/offline_test.cpp"
  "${PROJECT_SOURCE_DIR}/tests/unit/view/origin_bar_test.cpp"
  "${PROJECT_SOURCE_DIR}/tests/unit/view/recovery_test.cpp"
  "${PROJECT_SOURCE_DIR}/tests/unit/view/opens_test.cpp")
target_include_directories(portable_core_test PRIVATE "${PROJECT_SOURCE_DIR}/shell/src")
target_link_libraries(portable_core_test PRIVATE shell_bridge shell_acl_resolve shell_backend shell_core app_context
                      nlohmann_json::nlohmann_json gtest_main)
target_compile_definitions(portable_core_test PRIVATE VANTO_TESTDATA="${VANTO_TESTDATA}"
                           VANTO_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                           VANTO_APP_VERSION="${VANTO_VERSION}")  # config/app.json's
vanto_wine_test(windows_portable_core_unit
  "${Python3_EXECUTABLE}" "${_dir}/wine_env.py" run "${_state}" -- "$<TARGET_FILE:portable_core_test>")
