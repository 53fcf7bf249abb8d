# The Brotli decoder under the sanitizers: a libFuzzer target that compares
# it with libbrotlidec, run for a bounded number of inputs (run it by hand
# without -runs for longer), and the unit tests built with ASan and UBSan.
# The decoder and its own copy of the generated dictionary are compiled into
# each target, so nothing else of shell_core is needed.
if(NOT TARGET PkgConfig::VANTO_BROTLI_REFERENCE)
  pkg_check_modules(VANTO_BROTLI_REFERENCE REQUIRED IMPORTED_TARGET libbrotlienc libbrotlidec libbrotlicommon)
endif()

set(_brotli_fuzz_dictionary "${CMAKE_CURRENT_BINARY_DIR}/brotli_fuzz_dictionary.cpp")
add_custom_command(
  OUTPUT "${_brotli_fuzz_dictionary}"
  COMMAND brotlidict "${_brotli_fuzz_dictionary}"
  DEPENDS brotlidict
  VERBATIM)
set_source_files_properties("${_brotli_fuzz_dictionary}" PROPERTIES COMPILE_OPTIONS -Wno-overlength-strings)

set(_brotli_sanitizers -fsanitize=address,undefined -fno-sanitize-recover=undefined)

add_executable(fuzz_brotli
  ${CMAKE_CURRENT_LIST_DIR}/fuzz_brotli.cpp
  ${PROJECT_SOURCE_DIR}/shell/src/text/brotli.cpp
  "${_brotli_fuzz_dictionary}")
target_include_directories(fuzz_brotli PRIVATE
  ${PROJECT_SOURCE_DIR}/shell/include ${PROJECT_SOURCE_DIR}/shell/src ${PROJECT_SOURCE_DIR}/tests/unit/text)
target_compile_options(fuzz_brotli PRIVATE -fsanitize=fuzzer ${_brotli_sanitizers})
target_link_options(fuzz_brotli PRIVATE -fsanitize=fuzzer ${_brotli_sanitizers})
target_link_libraries(fuzz_brotli PRIVATE PkgConfig::VANTO_BROTLI_REFERENCE)

# Seeds: the public test streams, copied into the build tree; new inputs go
# to a working folder beside them.
set(_brotli_seeds "${CMAKE_CURRENT_BINARY_DIR}/fuzz_brotli_seeds")
set(_brotli_corpus "${CMAKE_CURRENT_BINARY_DIR}/fuzz_brotli_corpus")
file(GLOB _brotli_streams "${VANTO_TESTDATA}/brotli/*.compressed*")
file(MAKE_DIRECTORY "${_brotli_seeds}" "${_brotli_corpus}")
file(COPY ${_brotli_streams} DESTINATION "${_brotli_seeds}")
add_test(NAME fuzz_brotli
         COMMAND fuzz_brotli -seed=1 -runs=200000 -max_len=4096 -rss_limit_mb=2048 -max_total_time=180
                 "${_brotli_corpus}" "${_brotli_seeds}")

# The unit tests again, with the sanitizers.
add_executable(brotli_test_sanitized
  ${PROJECT_SOURCE_DIR}/tests/unit/text/brotli_test.cpp
  ${PROJECT_SOURCE_DIR}/shell/src/text/brotli.cpp
  "${_brotli_fuzz_dictionary}")
target_include_directories(brotli_test_sanitized PRIVATE
  ${PROJECT_SOURCE_DIR}/shell/include ${PROJECT_SOURCE_DIR}/shell/src ${PROJECT_SOURCE_DIR}/tests/unit/text)
target_compile_options(brotli_test_sanitized PRIVATE ${_brotli_sanitizers})
target_link_options(brotli_test_sanitized PRIVATE ${_brotli_sanitizers})
target_compile_definitions(brotli_test_sanitized PRIVATE
  VANTO_TESTDATA="${VANTO_TESTDATA}" VANTO_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
target_link_libraries(brotli_test_sanitized PRIVATE PkgConfig::VANTO_BROTLI_REFERENCE GTest::gtest_main)
add_test(NAME brotli_test_sanitized COMMAND brotli_test_sanitized --gtest_brief=1)
