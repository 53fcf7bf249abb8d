# Parsers (URL, semantic version) and the asset-serving rule.
if(CMAKE_CROSSCOMPILING)
  return()  # GoogleTest and the reference Brotli encoder exist for the build machine only
endif()

add_executable(url_test ${CMAKE_CURRENT_LIST_DIR}/url_test.cpp)
target_link_libraries(url_test PRIVATE shell_internal nlohmann_json::nlohmann_json GTest::gtest_main)
target_compile_definitions(url_test PRIVATE VANTO_TESTDATA="${VANTO_TESTDATA}")
add_test(NAME url_test COMMAND url_test)

add_executable(semver_test ${CMAKE_CURRENT_LIST_DIR}/semver_test.cpp)
target_link_libraries(semver_test PRIVATE shell_internal GTest::gtest_main)
target_compile_definitions(semver_test PRIVATE VANTO_TESTDATA="${VANTO_TESTDATA}")
add_test(NAME semver_test COMMAND semver_test)

# The serving rule: test tables are compressed here with the reference encoder.
pkg_check_modules(PARSERS_BROTLIENC REQUIRED IMPORTED_TARGET libbrotlienc)
add_executable(assets_test ${CMAKE_CURRENT_LIST_DIR}/assets_test.cpp)
target_link_libraries(assets_test PRIVATE shell_internal PkgConfig::PARSERS_BROTLIENC GTest::gtest_main)
target_compile_definitions(assets_test PRIVATE VANTO_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
add_test(NAME assets_test COMMAND assets_test)
