# The portable Brotli decoder, cross-checked against Debian's libbrotli.
if(CMAKE_CROSSCOMPILING)
  return()  # the reference library exists for the build machine only
endif()
if(NOT TARGET PkgConfig::VANTO_BROTLI_REFERENCE)
  pkg_check_modules(VANTO_BROTLI_REFERENCE REQUIRED IMPORTED_TARGET libbrotlienc libbrotlidec libbrotlicommon)
endif()
add_executable(brotli_test ${CMAKE_CURRENT_LIST_DIR}/brotli_test.cpp)
target_include_directories(brotli_test PRIVATE ${PROJECT_SOURCE_DIR}/shell/src ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(brotli_test PRIVATE shell_internal PkgConfig::VANTO_BROTLI_REFERENCE GTest::gtest_main)
target_compile_definitions(brotli_test PRIVATE VANTO_TESTDATA="${VANTO_TESTDATA}" VANTO_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
# One process: the corpus is compressed once for all of its cases.
add_test(NAME brotli_test COMMAND brotli_test --gtest_brief=1)
