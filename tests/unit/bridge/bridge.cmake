# The script bridge (shell/src/bridge) and its envelope, without a window.
if(NOT TARGET shell_bridge)
  return()
endif()

add_executable(bridge_test ${CMAKE_CURRENT_LIST_DIR}/bridge_test.cpp)
target_link_libraries(bridge_test PRIVATE shell_bridge app_context GTest::gtest_main)
target_include_directories(bridge_test PRIVATE ${PROJECT_SOURCE_DIR}/shell/src)
# The version the bridge must answer with: the one in config/app.json.
target_compile_definitions(bridge_test PRIVATE VANTO_APP_VERSION="${VANTO_VERSION}")
gtest_discover_tests(bridge_test DISCOVERY_TIMEOUT 30)

add_executable(envelope_test ${CMAKE_CURRENT_LIST_DIR}/envelope_test.cpp)
target_link_libraries(envelope_test PRIVATE shell_bridge GTest::gtest_main)
gtest_discover_tests(envelope_test DISCOVERY_TIMEOUT 30)
