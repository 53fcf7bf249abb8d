# The unchanged executable against a stand-in WebView2 runtime of our own
# (tests/windows/standin), under Wine, one scenario per test. Label
# runtime-standin. Uses the Wine fixture of windows.cmake.
if(NOT (CMAKE_CROSSCOMPILING AND WIN32))
  return()
endif()

set(_standin "${CMAKE_CURRENT_LIST_DIR}/standin")
set(_standin_gen "${CMAKE_BINARY_DIR}/standin_gen")
set(_standin_reference "${PROJECT_SOURCE_DIR}/tests/data/webview2-abi.md"
  "${PROJECT_SOURCE_DIR}/tests/data/webview2-abi-supplement.md"
  "${PROJECT_SOURCE_DIR}/tests/data/webview2-abi-windows.md")

# The interface tables, from the reference and its supplements (permissions
# and downloads, the windows a page opens) alone.
add_custom_command(
  OUTPUT "${_standin_gen}/standin_abi.hpp" "${_standin_gen}/standin_abi.cpp"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${_standin_gen}"
  COMMAND "${Python3_EXECUTABLE}" "${_standin}/gen_abi.py" "${_standin_gen}/standin_abi.hpp"
          "${_standin_gen}/standin_abi.cpp" ${_standin_reference}
  DEPENDS "${_standin}/gen_abi.py" ${_standin_reference}
  COMMENT "Generating the stand-in runtime's interface tables from the WebView2 reference"
  VERBATIM)

# The DLL, one file a concept (README.md has the map).
set(_standin_sources
  # What every part uses: text, the log, the UI thread's queue, the run.
  text.cpp log.cpp queue.cpp run.cpp
  # The engine's objects: event arguments, the web view and its settings,
  # controller and environment, navigations, the host's windows as seen.
  event_args.cpp webview.cpp settings.cpp controller.cpp environment.cpp navigation.cpp host_windows.cpp
  # What a page does and the engine answers, each with its steps.
  new_windows.cpp permissions.cpp downloads.cpp probe.cpp
  # The step runner and its table, and the other steps.
  steps.cpp steps_page.cpp steps_wait.cpp steps_window.cpp
  # The exported entry point.
  entry.cpp)
list(TRANSFORM _standin_sources PREPEND "${_standin}/")
add_library(standin_runtime SHARED ${_standin_sources} "${_standin_gen}/standin_abi.cpp")
set_target_properties(standin_runtime PROPERTIES OUTPUT_NAME EmbeddedBrowserWebView PREFIX "")
target_include_directories(standin_runtime PRIVATE "${_standin_gen}")
target_compile_features(standin_runtime PRIVATE cxx_std_20)
target_link_libraries(standin_runtime PRIVATE nlohmann_json::nlohmann_json ole32 user32 uuid)
# Nothing beside it but system DLLs, like the executable.
target_link_options(standin_runtime PRIVATE -static)

# The user's browser and mail program, as far as the tests are concerned:
# records what it was asked to open.
add_executable(open_recorder "${_standin}/open_recorder.cpp")
target_compile_features(open_recorder PRIVATE cxx_std_20)
target_link_libraries(open_recorder PRIVATE shell32)
target_link_options(open_recorder PRIVATE -static -mwindows)

# standin_test(<name> <scenario> [EXE <target>]): the executable (vanto-ai
# unless another is named) against the stand-in playing
# scenarios/<scenario>.json.
function(standin_test name scenario)
  cmake_parse_arguments(PARSE_ARGV 2 _arg "" "EXE" "")
  if(NOT _arg_EXE)
    set(_arg_EXE vanto-ai)
  endif()
  vanto_wine_test(${name}
    "${Python3_EXECUTABLE}" "${_standin}/standin_test.py" "${_state}" "$<TARGET_FILE:${_arg_EXE}>"
    "$<TARGET_FILE:standin_runtime>" "${_standin}/scenarios/${scenario}.json"
    --recorder "$<TARGET_FILE:open_recorder>"
    --work "${CMAKE_BINARY_DIR}/standin/${name}"
    --loader-page "${PROJECT_SOURCE_DIR}/frontend/index.html")
  set_tests_properties(${name} PROPERTIES LABELS runtime-standin)
endfunction()

# The same client with a second window open from the start.
vanto_context(win_ctx_two_open_windows
  CONFIG "${PROJECT_SOURCE_DIR}/tests/fixtures/contexts/two-open-windows/app.json"
  CAPABILITIES "${PROJECT_SOURCE_DIR}/capabilities"
  FRONTEND "${PROJECT_SOURCE_DIR}/frontend"
  ICON "${PROJECT_SOURCE_DIR}/icons/icon.ico")
vanto_app(vanto-two-windows win_ctx_two_open_windows)

# The main path, found through WEBVIEW2_BROWSER_EXECUTABLE_FOLDER.
standin_test(standin_main_path main_path)
# Found through the registry (stable channel, per user), at 150 %, with
# the data folder and browser arguments set by variables.
standin_test(standin_registry_150_percent registry_150_percent)
# Creation failing: the environment, then the controller.
standin_test(standin_environment_fails environment_fails)
standin_test(standin_controller_fails controller_fails)
# Render process failures: reloaded; the third in a minute shows the page.
standin_test(standin_render_process_failures render_process_failures)
# The browser process failing: recreated once; failing again ends the run.
standin_test(standin_browser_process_recovers browser_process_recovers)
standin_test(standin_browser_process_fails_twice browser_process_fails_twice)
# Failing again after the restart ends the run, its controller closed first.
standin_test(standin_browser_process_fails_again browser_process_fails_again)
# Events of the old web view still on their way after the restart do nothing.
standin_test(standin_stale_events stale_events)
# With two windows, each web view reports the browser process's end: it
# counts once, and both windows get a new web view.
standin_test(standin_browser_process_two_windows browser_process_two_windows EXE vanto-two-windows)
# The session ends (WM_QUERYENDSESSION, WM_ENDSESSION): closed in order, status 0.
standin_test(standin_session_end session_end)
# A second launch while the client runs: the running window comes back, the
# second process ends with 0 and makes no environment.
standin_test(standin_second_launch second_launch)
# Requests for a new window: the web application's own pages and empty
# windows in windows of the client, other web and mail addresses to the
# default browser (a recorder in the test's prefix), other schemes ignored.
standin_test(standin_new_windows new_windows)
# A thousand requests from one click: one launch, the rest said once in the
# window's notice; the window keeps answering.
standin_test(standin_open_burst open_burst)
# Windows a page opens in the client: a sign-in popup (the web view
# supplied under the deferral, closed by window.close()), links (another
# origin to the default browser, the web application's own in the client),
# one click's thousand window.open calls, the bound on how many are open, and
# a popup's size at 150 %.
standin_test(standin_new_window_popup new_window_popup)
standin_test(standin_new_window_links new_window_links)
standin_test(standin_new_window_burst new_window_burst)
standin_test(standin_new_window_bound new_window_bound)
standin_test(standin_new_window_popup_150_percent new_window_popup_150_percent)
# The notices are the core's column: a second burst counts in the first's
# notice; its Close button closes it.
standin_test(standin_notices notices)
# Navigations of the window off the web: cancelled, mailto on a user action
# goes out, a redirect off the web shows the offline page.
standin_test(standin_navigation_off_web navigation_off_web)
# Another origin's document in the window: the origin bar, its words from the
# core, its button back to the web application; none for the shell's own pages.
standin_test(standin_origin_bar origin_bar)
standin_test(standin_unresponsive_other_origin unresponsive_other_origin)
# The web application cannot be reached: the offline page, its retries, coming
# back, the history; other failures keep the engine's page.
standin_test(standin_offline_page offline_page)
# Certificate failures of other origins: the shell's certificate page in
# their place; the web application's own: the offline page.
standin_test(standin_certificate_page certificate_page)
# Permission requests: the client's question for the web app's listed kinds,
# everything else denied without asking.
standin_test(standin_permissions permissions)
# Downloads through the core's rule: unasked after a click, the question
# otherwise (Block, Allow), progress and Cancel, no file replaced; a cut-off
# download and a cancelled one leave no file.
standin_test(standin_downloads downloads)
standin_test(standin_download_cut_off download_cut_off)
standin_test(standin_download_cancel download_cancel)
standin_test(standin_download_question_gone download_question_gone)
# A download that opens in a new window (a target=_blank link to a file): saved
# as any other, its notices in the opener's window; the empty window closes.
standin_test(standin_new_window_download new_window_download)
# WM_DPICHANGED: the bars' fonts and heights follow the new scale.
standin_test(standin_dpi_change dpi_change)
# Notifications denied in the question: denied for the run, never saved.
standin_test(standin_notifications_denied notifications_denied)
# The failed document runs no script: the shell loads the offline page itself.
standin_test(standin_offline_page_without_script offline_page_without_script)
# A setup step failing (the settings, the asset filter, the bridge's
# scripts): the setup failure report, status 101, no page loaded.
standin_test(standin_settings_fail settings_fail)
standin_test(standin_asset_filter_fails asset_filter_fails)
standin_test(standin_bridge_scripts_fail bridge_scripts_fail)
