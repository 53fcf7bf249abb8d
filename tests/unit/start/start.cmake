# Start-up (shell/src/start): the runtime start routine's statuses, fatal
# failures and their report, threads with a reserved stack and a name; the
# application's name and the web application's address from the settings.
# The Windows build runs these files under Wine in portable_core_test.
foreach(part IN ITEMS startup fatal thread)
  add_executable(${part}_test "${CMAKE_CURRENT_LIST_DIR}/${part}_test.cpp")
  target_link_libraries(${part}_test PRIVATE shell_internal GTest::gtest_main)
  gtest_discover_tests(${part}_test DISCOVERY_TIMEOUT 30)
endforeach()

add_executable(app_identity_test "${CMAKE_CURRENT_LIST_DIR}/app_identity_test.cpp")
target_link_libraries(app_identity_test PRIVATE shell_internal GTest::gtest_main)
gtest_discover_tests(app_identity_test DISCOVERY_TIMEOUT 60)
