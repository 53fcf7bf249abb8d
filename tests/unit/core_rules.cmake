# The pure rules of the portable core, one table test each:
#   shell_rules_test  what both backends apply (window size and states, the
#                     asset origin, the data folder's name);
#   web_app_policies_test  what the client decides around the web application
#                     (offline page, new windows, downloads, permissions,
#                     context menu);
#   page_limits_test  what a page cannot do to the user (replace the page
#                     with a non-web address, flood the browser, show credentials,
#                     download unasked, pile notices up, pass another site off as
#                     the web application: the origin bar);
#   recovery_test     what a web view does when its engine's processes fail,
#                     and the shell's own pages;
#   files_test        what files may do to the window (a dropped file's load);
#   page_tools_test   the find bar's count and the spelling languages;
#   shortcuts_test    the window's keys and buttons (which key means what, whether the
#                     shell or the page has it first, history steps) and its close.
# The Windows build runs the same files under Wine in portable_core_test.
foreach(test IN ITEMS shell_rules_test web_app_policies_test page_limits_test recovery_test files_test
                      page_tools_test shortcuts_test)
  add_executable(${test} ${CMAKE_CURRENT_LIST_DIR}/${test}.cpp)
  target_link_libraries(${test} PRIVATE shell_internal GTest::gtest_main)
  gtest_discover_tests(${test} DISCOVERY_TIMEOUT 60)
endforeach()
