# The Linux backend: GTK 3 + WebKitGTK 4.1.
include(${CMAKE_CURRENT_LIST_DIR}/../bridge/bridge.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/render_policy.cmake)

pkg_check_modules(SHELL_GTK REQUIRED IMPORTED_TARGET gtk+-3.0 webkit2gtk-4.1)

# The backend's decisions, without GTK, for the unit tests.
add_library(shell_gtk_decisions STATIC ${CMAKE_CURRENT_LIST_DIR}/decisions.cpp)
target_include_directories(shell_gtk_decisions PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(shell_gtk_decisions PUBLIC shell_core nlohmann_json::nlohmann_json)

add_library(shell_backend STATIC
  ${CMAKE_CURRENT_LIST_DIR}/backend.cpp
  ${CMAKE_CURRENT_LIST_DIR}/host_queries.cpp
  ${CMAKE_CURRENT_LIST_DIR}/navigation_hold.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scheme.cpp
  ${CMAKE_CURRENT_LIST_DIR}/session.cpp
  ${CMAKE_CURRENT_LIST_DIR}/transport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/context_menu.cpp
  ${CMAKE_CURRENT_LIST_DIR}/desktop.cpp
  ${CMAKE_CURRENT_LIST_DIR}/downloads.cpp
  ${CMAKE_CURRENT_LIST_DIR}/links.cpp
  ${CMAKE_CURRENT_LIST_DIR}/notice.cpp
  ${CMAKE_CURRENT_LIST_DIR}/offline.cpp
  ${CMAKE_CURRENT_LIST_DIR}/permissions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/recovery.cpp
  ${CMAKE_CURRENT_LIST_DIR}/find_bar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/spelling.cpp
  ${CMAKE_CURRENT_LIST_DIR}/notifications.cpp)
target_include_directories(shell_backend PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(shell_backend PUBLIC shell_core PRIVATE shell_bridge shell_gtk_decisions shell_render_policy PkgConfig::SHELL_GTK)
