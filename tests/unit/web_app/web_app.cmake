# The rules around the web application (shell/src/web_app), one pure rule a
# file and a table test a rule, each its own program. The Windows build runs
# the same files under Wine in portable_core_test.
foreach(rule IN ITEMS files page_tools recovery shortcuts)
  add_executable(${rule}_test ${CMAKE_CURRENT_LIST_DIR}/${rule}_test.cpp)
  target_link_libraries(${rule}_test PRIVATE shell_internal GTest::gtest_main)
  gtest_discover_tests(${rule}_test DISCOVERY_TIMEOUT 60)
endforeach()
