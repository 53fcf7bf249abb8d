# The generated context: the application's own, contexts built from fixture
# folders and the start-up of one that fails; the committed icon files and
# the window icon taken from them; the Linux package.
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

# The committed icon files (icons/) and the window icon taken from them.
find_package(PNG REQUIRED)
add_executable(icons_test ${CMAKE_CURRENT_LIST_DIR}/icons_test.cpp)
target_link_libraries(icons_test PRIVATE app_context PNG::PNG GTest::gtest_main)
target_compile_definitions(icons_test PRIVATE VANTO_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
gtest_discover_tests(icons_test DISCOVERY_TIMEOUT 30)

# The Linux package: cpack builds the .deb into a temporary folder and the
# test reads it back with dpkg-deb.
if(NOT WIN32 AND TARGET vanto-ai)
  add_test(NAME package_deb
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/package_deb_test.sh "${CMAKE_BINARY_DIR}" "${PROJECT_SOURCE_DIR}")
  set_tests_properties(package_deb PROPERTIES TIMEOUT 300)
endif()
