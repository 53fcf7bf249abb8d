# The Win32 backend: native windows, WebView2 found and started without
# Microsoft's loader, the bridge over the web view's message channel, the
# missing-runtime dialog.
include(${CMAKE_CURRENT_LIST_DIR}/../bridge/bridge.cmake)

shell_backend_library(
  # Start-up, the running shell and its windows.
  backend session shell window geometry display icon host_queries dialog
  # The engine: found, started, and put into a window.
  runtime environment webview
  # What the web view does around its pages.
  assets transport links new_windows downloads permissions loads recovery origin_bar notice)
target_include_directories(shell_backend PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
target_link_libraries(shell_backend PUBLIC shell_core shell_bridge)
# System DLLs only; comctl32's task dialog is looked up at run time.
target_link_libraries(shell_backend PUBLIC ole32 shell32 shlwapi user32 gdi32 advapi32)
