# Each web view's Rules (shell/src/view), one table test per flow they take
# the engine's events through:
#   offline_test     the offline page and the certificate page;
#   origin_bar_test  the origin bar;
#   recovery_test    the page's web process (failures, the way back);
#   opens_test       what goes out of the page (one open per user action).
# The Windows build runs the same files under Wine in portable_core_test.
foreach(test IN ITEMS offline_test origin_bar_test recovery_test opens_test)
  add_executable(view_${test} ${CMAKE_CURRENT_LIST_DIR}/${test}.cpp)
  target_link_libraries(view_${test} PRIVATE shell_internal GTest::gtest_main)
  gtest_discover_tests(view_${test} DISCOVERY_TIMEOUT 60)
endforeach()
