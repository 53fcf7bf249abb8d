# The rules around the web application (shell/src/web_app): a table test a
# rule, in the file named for it, each its own program. The Windows build
# runs the same files under Wine in portable_core_test.
foreach(rule IN ITEMS certificate_page context_menu downloads files new_windows notices notifications offline_page
                      origin_bar page_tools paste permissions recovery shortcuts window_rules)
  add_executable(${rule}_test ${CMAKE_CURRENT_LIST_DIR}/${rule}_test.cpp)
  target_link_libraries(${rule}_test PRIVATE shell_internal GTest::gtest_main)
  gtest_discover_tests(${rule}_test DISCOVERY_TIMEOUT 60)
endforeach()
