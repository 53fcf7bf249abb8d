# Serving the shell's origin (shell/src/serving): the shell's own pages, the
# asset origin's addresses and the names taken from the application's
# identifier (the Windows build runs these two under Wine in
# portable_core_test), and the asset-serving rule.
foreach(rule IN ITEMS origin_rules pages)
  add_executable(${rule}_test ${CMAKE_CURRENT_LIST_DIR}/${rule}_test.cpp)
  target_link_libraries(${rule}_test PRIVATE shell_internal GTest::gtest_main)
  gtest_discover_tests(${rule}_test DISCOVERY_TIMEOUT 60)
endforeach()

# The serving rule: test tables are compressed here with the reference
# encoder, which exists for the build machine only.
if(NOT CMAKE_CROSSCOMPILING)
  pkg_check_modules(PARSERS_BROTLIENC REQUIRED IMPORTED_TARGET libbrotlienc)
  add_executable(assets_test ${CMAKE_CURRENT_LIST_DIR}/assets_test.cpp)
  target_link_libraries(assets_test PRIVATE shell_internal PkgConfig::PARSERS_BROTLIENC GTest::gtest_main)
  target_compile_definitions(assets_test PRIVATE VANTO_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  add_test(NAME assets_test COMMAND assets_test)
endif()
