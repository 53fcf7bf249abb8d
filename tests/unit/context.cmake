# The generated context: the application's own, contexts built from fixture
# folders, the generator's failures, and the start-up plumbing.
set(_fixtures "${PROJECT_SOURCE_DIR}/tests/fixtures/contexts")

function(vanto_context_test name context source)
  add_executable(${name} "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/${source}")
  target_link_libraries(${name} PRIVATE ${context} GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE VANTO_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 30)
endfunction()

vanto_context_test(context_test app_context context_test.cpp)
# The version the context must carry: the one in config/app.json.
target_compile_definitions(context_test PRIVATE VANTO_APP_VERSION="${VANTO_VERSION}")

vanto_context(ctx_two_windows
  CONFIG "${_fixtures}/two-windows/app.json"
  CAPABILITIES "${PROJECT_SOURCE_DIR}/capabilities"
  FRONTEND "${PROJECT_SOURCE_DIR}/frontend"
  ICON "${PROJECT_SOURCE_DIR}/icons/icon.ico")
vanto_context_test(context_two_windows_test ctx_two_windows context_two_windows_test.cpp)

vanto_context(ctx_bad_dev_url
  CONFIG "${_fixtures}/bad-dev-url/app.json"
  CAPABILITIES "${PROJECT_SOURCE_DIR}/capabilities"
  FRONTEND "${PROJECT_SOURCE_DIR}/frontend"
  ICON "${PROJECT_SOURCE_DIR}/icons/icon.ico")
vanto_context_test(context_failure_test ctx_bad_dev_url context_failure_test.cpp)

add_executable(startup_test "${CMAKE_CURRENT_LIST_DIR}/startup_test.cpp")
target_link_libraries(startup_test PRIVATE shell_internal GTest::gtest_main)
gtest_discover_tests(startup_test DISCOVERY_TIMEOUT 30)

if(NOT CMAKE_CROSSCOMPILING)
  add_executable(contextgen_test "${CMAKE_CURRENT_LIST_DIR}/contextgen_test.cpp")
  target_link_libraries(contextgen_test PRIVATE GTest::gtest_main)
  target_compile_definitions(contextgen_test PRIVATE
    VANTO_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    CONTEXTGEN="$<TARGET_FILE:contextgen>")
  add_dependencies(contextgen_test contextgen)
  gtest_discover_tests(contextgen_test DISCOVERY_TIMEOUT 30)
endif()
