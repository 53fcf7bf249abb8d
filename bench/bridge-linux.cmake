# Bridge round-trip benchmark of the Linux shell (bench/bridge_linux.cpp).
# Needs root (a private network namespace), Xvfb.
if(NOT TARGET shell_backend OR NOT VANTO_BACKEND STREQUAL "gtk" OR NOT TARGET vanto-ai)
  return()
endif()

add_executable(bench_bridge_linux ${CMAKE_CURRENT_LIST_DIR}/bridge_linux.cpp)
target_link_libraries(bench_bridge_linux PRIVATE benchmark::benchmark)
target_compile_definitions(bench_bridge_linux PRIVATE CLIENT_EXE="$<TARGET_FILE:vanto-ai>")
add_dependencies(bench_bridge_linux vanto-ai)
