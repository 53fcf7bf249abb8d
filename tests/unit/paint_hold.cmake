# The Linux backend's navigation hold, without a window: whether a
# navigation waits for the loader page's paint.
if(NOT TARGET shell_gtk_decisions)
  return()
endif()

add_executable(paint_hold_test ${CMAKE_CURRENT_LIST_DIR}/paint_hold_test.cpp)
target_link_libraries(paint_hold_test PRIVATE shell_gtk_decisions GTest::gtest_main)
gtest_discover_tests(paint_hold_test DISCOVERY_TIMEOUT 30)
