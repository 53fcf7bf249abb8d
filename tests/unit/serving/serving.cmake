# Serving the shell's origin (shell/src/serving): the asset-serving rule,
# whose test tables are compressed here with the reference encoder.
if(CMAKE_CROSSCOMPILING)
  return()  # the reference Brotli encoder exists for the build machine only
endif()

pkg_check_modules(PARSERS_BROTLIENC REQUIRED IMPORTED_TARGET libbrotlienc)
add_executable(assets_test ${CMAKE_CURRENT_LIST_DIR}/assets_test.cpp)
target_link_libraries(assets_test PRIVATE shell_internal PkgConfig::PARSERS_BROTLIENC GTest::gtest_main)
target_compile_definitions(assets_test PRIVATE VANTO_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
add_test(NAME assets_test COMMAND assets_test)
