# The rendering policy of the Linux backend: a pure decision over a
# description of the system, with the probe that reads that description.
add_library(shell_render_policy STATIC ${CMAKE_CURRENT_LIST_DIR}/render_policy.cpp)
target_include_directories(shell_render_policy PUBLIC ${CMAKE_CURRENT_LIST_DIR})
