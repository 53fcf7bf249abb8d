# Start-up (shell/src/start): the runtime start routine's statuses, the
# failure report, threads with a reserved stack and a name; the
# application's name and the web application's address from the settings.
# The Windows build runs both files under Wine in portable_core_test.
add_executable(startup_test "${CMAKE_CURRENT_LIST_DIR}/startup_test.cpp")
target_link_libraries(startup_test PRIVATE shell_internal GTest::gtest_main)
gtest_discover_tests(startup_test DISCOVERY_TIMEOUT 30)

add_executable(app_identity_test "${CMAKE_CURRENT_LIST_DIR}/app_identity_test.cpp")
target_link_libraries(app_identity_test PRIVATE shell_internal GTest::gtest_main)
gtest_discover_tests(app_identity_test DISCOVERY_TIMEOUT 60)
