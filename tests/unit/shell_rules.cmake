# The rules both backends share (window size and states, the asset origin,
# the data folder's name), pure and portable. The Windows build runs the same
# file under Wine in portable_core_test.
if(CMAKE_CROSSCOMPILING)
  return()
endif()

add_executable(shell_rules_test ${CMAKE_CURRENT_LIST_DIR}/shell_rules_test.cpp)
target_link_libraries(shell_rules_test PRIVATE shell_core GTest::gtest_main)
gtest_discover_tests(shell_rules_test DISCOVERY_TIMEOUT 30)
