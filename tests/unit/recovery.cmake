# What a web view does when its engine's processes fail, and the shell's own
# pages.
add_executable(recovery_test ${CMAKE_CURRENT_LIST_DIR}/recovery_test.cpp)
target_link_libraries(recovery_test PRIVATE shell_core GTest::gtest_main)
gtest_discover_tests(recovery_test DISCOVERY_TIMEOUT 60)
