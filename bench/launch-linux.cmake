# Launch, memory and bridge benchmarks of the Linux shell beside a bare
# WebKitGTK floor program. Needs root (a private network namespace), Xvfb.
if(NOT TARGET shell_backend OR NOT VANTO_BACKEND STREQUAL "gtk" OR NOT TARGET vanto-ai)
  return()
endif()

pkg_check_modules(BENCH_WEBKIT REQUIRED IMPORTED_TARGET gtk+-3.0 webkit2gtk-4.1)
add_executable(floor-webkitgtk ${CMAKE_CURRENT_LIST_DIR}/floor_webkitgtk.cpp)
target_link_libraries(floor-webkitgtk PRIVATE PkgConfig::BENCH_WEBKIT)

add_executable(bench_launch_linux ${CMAKE_CURRENT_LIST_DIR}/launch_linux.cpp)
target_link_libraries(bench_launch_linux PRIVATE benchmark::benchmark)
target_compile_definitions(bench_launch_linux PRIVATE
  CLIENT_EXE="$<TARGET_FILE:vanto-ai>"
  FLOOR_EXE="$<TARGET_FILE:floor-webkitgtk>")
add_dependencies(bench_launch_linux vanto-ai floor-webkitgtk)
