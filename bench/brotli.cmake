# The Brotli decoder beside libbrotli's one-shot decoder.
if(NOT TARGET PkgConfig::VANTO_BROTLI_REFERENCE)
  pkg_check_modules(VANTO_BROTLI_REFERENCE REQUIRED IMPORTED_TARGET libbrotlienc libbrotlidec libbrotlicommon)
endif()
add_executable(brotli_bench ${CMAKE_CURRENT_LIST_DIR}/brotli_bench.cpp)
target_include_directories(brotli_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/unit/text)
target_link_libraries(brotli_bench PRIVATE shell_internal PkgConfig::VANTO_BROTLI_REFERENCE benchmark::benchmark)
target_compile_definitions(brotli_bench PRIVATE VANTO_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
