# The launch benchmark (bench/launch/run): its floor program, a bare
# GTK 3 + WebKitGTK window at the web application's address.
if(NOT TARGET PkgConfig::LAUNCH_FLOOR_GTK)
  pkg_check_modules(LAUNCH_FLOOR_GTK IMPORTED_TARGET gtk+-3.0 webkit2gtk-4.1)
endif()
if(TARGET PkgConfig::LAUNCH_FLOOR_GTK)
  add_executable(launch_floor ${CMAKE_CURRENT_LIST_DIR}/floor/floor.cpp)
  target_link_libraries(launch_floor PRIVATE PkgConfig::LAUNCH_FLOOR_GTK)
endif()
