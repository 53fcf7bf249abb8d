# The committed icon files (icons/) and the window icon taken from them.
find_package(PNG REQUIRED)
add_executable(icons_test ${CMAKE_CURRENT_LIST_DIR}/icons_test.cpp)
target_link_libraries(icons_test PRIVATE app_context PNG::PNG GTest::gtest_main)
target_compile_definitions(icons_test PRIVATE VANTO_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
gtest_discover_tests(icons_test DISCOVERY_TIMEOUT 30)
