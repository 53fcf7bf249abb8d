# Admission per bridge request beside a bare look-up of the same key.
add_executable(acl_bench ${CMAKE_CURRENT_LIST_DIR}/acl_bench.cpp)
target_link_libraries(acl_bench PRIVATE shell_acl_resolve benchmark::benchmark)
target_compile_definitions(acl_bench PRIVATE VANTO_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
