# Start-up (shell/src/start): the runtime start routine's statuses, the
# failure report, and threads with a reserved stack and a name.
add_executable(startup_test "${CMAKE_CURRENT_LIST_DIR}/startup_test.cpp")
target_link_libraries(startup_test PRIVATE shell_internal GTest::gtest_main)
gtest_discover_tests(startup_test DISCOVERY_TIMEOUT 30)
