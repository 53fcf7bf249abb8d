# Launch, memory and bridge benchmarks of the Linux shell beside a bare
# WebKitGTK floor program. Needs root (a private network namespace), Xvfb.
if(NOT TARGET shell_backend OR NOT VANTO_BACKEND STREQUAL "gtk" OR NOT TARGET vanto-ai)
  return()
endif()

# The floor program is the launch benchmark's (launch.cmake, bench/floor/).
add_executable(bench_launch_linux ${CMAKE_CURRENT_LIST_DIR}/launch_linux.cpp)
target_link_libraries(bench_launch_linux PRIVATE benchmark::benchmark)
target_compile_definitions(bench_launch_linux PRIVATE
  CLIENT_EXE="$<TARGET_FILE:vanto-ai>"
  FLOOR_EXE="$<TARGET_FILE:launch_floor>")
add_dependencies(bench_launch_linux vanto-ai launch_floor)
