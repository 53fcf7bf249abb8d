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

add_library(shell_backend STATIC
  ${CMAKE_CURRENT_LIST_DIR}/backend.cpp
  ${CMAKE_CURRENT_LIST_DIR}/host_queries.cpp
  ${CMAKE_CURRENT_LIST_DIR}/navigations.cpp
  ${CMAKE_CURRENT_LIST_DIR}/assets.cpp
  ${CMAKE_CURRENT_LIST_DIR}/session.cpp
  ${CMAKE_CURRENT_LIST_DIR}/transport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/context_menu.cpp
  ${CMAKE_CURRENT_LIST_DIR}/behaviours.cpp
  ${CMAKE_CURRENT_LIST_DIR}/view.cpp
  ${CMAKE_CURRENT_LIST_DIR}/downloads.cpp
  ${CMAKE_CURRENT_LIST_DIR}/files.cpp
  ${CMAKE_CURRENT_LIST_DIR}/links.cpp
  ${CMAKE_CURRENT_LIST_DIR}/new_windows.cpp
  ${CMAKE_CURRENT_LIST_DIR}/notice.cpp
  ${CMAKE_CURRENT_LIST_DIR}/offline.cpp
  ${CMAKE_CURRENT_LIST_DIR}/origin_bar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/permissions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/recovery.cpp
  ${CMAKE_CURRENT_LIST_DIR}/find_bar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/keys.cpp
  ${CMAKE_CURRENT_LIST_DIR}/leave.cpp
  ${CMAKE_CURRENT_LIST_DIR}/spelling.cpp
  ${CMAKE_CURRENT_LIST_DIR}/notifications.cpp
  ${CMAKE_CURRENT_LIST_DIR}/paste.cpp)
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
