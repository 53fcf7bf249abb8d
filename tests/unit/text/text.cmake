# The parsers and codecs (shell/src/text): the URL parser and the domain
# names' ASCII form against the WPT vectors, semantic versions against the
# semver.org sets, and the portable Brotli decoder, cross-checked against
# Debian's libbrotli.
if(CMAKE_CROSSCOMPILING)
  return()  # GoogleTest and the reference Brotli library exist for the build machine only
endif()

add_executable(url_test ${CMAKE_CURRENT_LIST_DIR}/url_test.cpp ${CMAKE_CURRENT_LIST_DIR}/idna_test.cpp)
target_link_libraries(url_test PRIVATE shell_internal nlohmann_json::nlohmann_json GTest::gtest_main)
target_compile_definitions(url_test PRIVATE VANTO_TESTDATA="${VANTO_TESTDATA}")
add_test(NAME url_test COMMAND url_test)

add_executable(semver_test ${CMAKE_CURRENT_LIST_DIR}/semver_test.cpp)
target_link_libraries(semver_test PRIVATE shell_internal GTest::gtest_main)
target_compile_definitions(semver_test PRIVATE VANTO_TESTDATA="${VANTO_TESTDATA}")
add_test(NAME semver_test COMMAND semver_test)

if(NOT TARGET PkgConfig::VANTO_BROTLI_REFERENCE)
  pkg_check_modules(VANTO_BROTLI_REFERENCE REQUIRED IMPORTED_TARGET libbrotlienc libbrotlidec libbrotlicommon)
endif()
add_executable(brotli_test ${CMAKE_CURRENT_LIST_DIR}/brotli_test.cpp)
target_include_directories(brotli_test PRIVATE ${PROJECT_SOURCE_DIR}/shell/src ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(brotli_test PRIVATE shell_internal PkgConfig::VANTO_BROTLI_REFERENCE GTest::gtest_main)
target_compile_definitions(brotli_test PRIVATE VANTO_TESTDATA="${VANTO_TESTDATA}" VANTO_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
# One process: the corpus is compressed once for all of its cases.
add_test(NAME brotli_test COMMAND brotli_test --gtest_brief=1)
