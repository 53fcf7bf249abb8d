# create_context as a whole, on the application's own generated context.
add_executable(context_bench "${CMAKE_CURRENT_LIST_DIR}/context_bench.cpp")
target_link_libraries(context_bench PRIVATE app_context benchmark::benchmark_main)
