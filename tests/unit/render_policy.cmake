# The Linux backend's rendering policy: decisions over a table of machines,
# and the probe over fixture trees that look like those machines.
if(NOT TARGET shell_render_policy)
  return()
endif()
add_executable(render_policy_test ${CMAKE_CURRENT_LIST_DIR}/render_policy_test.cpp)
target_link_libraries(render_policy_test PRIVATE shell_render_policy GTest::gtest_main)
gtest_discover_tests(render_policy_test DISCOVERY_TIMEOUT 60)
