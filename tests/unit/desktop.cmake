# What the client decides around the web application: offline page, new
# windows, download names, permissions, context menu. The Windows build runs
# the same file under Wine in portable_core_test.
if(CMAKE_CROSSCOMPILING)
  return()
endif()

add_executable(desktop_test ${CMAKE_CURRENT_LIST_DIR}/desktop_test.cpp)
target_link_libraries(desktop_test PRIVATE shell_core GTest::gtest_main)
gtest_discover_tests(desktop_test DISCOVERY_TIMEOUT 30)
