# The Linux backend: GTK 3 + WebKitGTK 4.1.
include(${CMAKE_CURRENT_LIST_DIR}/../bridge/bridge.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/render_policy.cmake)

pkg_check_modules(SHELL_GTK REQUIRED IMPORTED_TARGET gtk+-3.0 webkit2gtk-4.1)

# The backend's parts that need no toolkit, tested without a window: its
# decision on held navigations, and naming finished downloads on the file
# system.
add_library(shell_gtk_no_toolkit STATIC ${CMAKE_CURRENT_LIST_DIR}/paint_hold.cpp
                                        ${CMAKE_CURRENT_LIST_DIR}/download_files.cpp)
target_include_directories(shell_gtk_no_toolkit PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(shell_gtk_no_toolkit PUBLIC shell_internal)

shell_backend_library(
  # Start-up, the running shell and its windows.
  backend session window host_queries
  # What the engine serves and carries: the shell's pages, the bridge, the
  # order of a navigation's decision.
  assets transport navigations
  # What every web view gets around the web application.
  behaviours view context_menu downloads files links new_windows notice loads origin_bar permissions recovery
  find_bar keys leave spelling notifications paste)
target_include_directories(shell_backend PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(shell_backend PUBLIC shell_core PRIVATE shell_bridge shell_gtk_no_toolkit shell_render_policy PkgConfig::SHELL_GTK)
# Every file of the backend includes the engine's and the toolkit's headers,
# which take most of its compile time: they are parsed once per build.
target_precompile_headers(shell_backend PRIVATE <webkit2/webkit2.h>)

# The scripts of the backend's own script world: one it evaluates, the one
# that reports the keys a page let pass (keys.cpp), and the one that keeps a
# drop of local files from the page's listeners (files.cpp).
shell_embed_scripts("${CMAKE_CURRENT_BINARY_DIR}/gtk_scripts/gtk_scripts.hpp"
  OneOrigin "${CMAKE_CURRENT_LIST_DIR}/scripts/one_origin.js"
  KeysScript "${CMAKE_CURRENT_LIST_DIR}/scripts/keys.js"
  DropGuard "${CMAKE_CURRENT_LIST_DIR}/scripts/drop_guard.js"
  Paste "${CMAKE_CURRENT_LIST_DIR}/scripts/paste.js")
target_sources(shell_backend PRIVATE "${CMAKE_CURRENT_BINARY_DIR}/gtk_scripts/gtk_scripts.hpp")
target_include_directories(shell_backend PRIVATE "${CMAKE_CURRENT_BINARY_DIR}/gtk_scripts")
