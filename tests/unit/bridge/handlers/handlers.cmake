# The path handlers' rules (shell/src/bridge/handlers) of both styles, POSIX
# and Windows, pure and portable. The Windows build runs the same file under
# Wine in portable_core_test.
if(CMAKE_CROSSCOMPILING OR NOT TARGET shell_bridge)
  return()
endif()

add_executable(path_rules_test ${CMAKE_CURRENT_LIST_DIR}/path_rules_test.cpp)
target_include_directories(path_rules_test PRIVATE ${PROJECT_SOURCE_DIR}/shell/src)
target_link_libraries(path_rules_test PRIVATE shell_bridge GTest::gtest_main)
gtest_discover_tests(path_rules_test DISCOVERY_TIMEOUT 30)
