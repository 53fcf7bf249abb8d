# libFuzzer targets over the serving rule and the URL parser, each run for a
# bounded number of inputs as a test. The code under test (assets.cpp,
# url.cpp, idna.cpp) is compiled into each target with the fuzzer's coverage and the
# sanitizers, together with the Brotli decoder and its own copy of the
# generated dictionary, so the targets need nothing else of shell_core.
if(NOT TARGET PkgConfig::PARSERS_FUZZ_BROTLIENC)
  pkg_check_modules(PARSERS_FUZZ_BROTLIENC REQUIRED IMPORTED_TARGET libbrotlienc)
endif()

set(_parsers_fuzz_dictionary "${CMAKE_CURRENT_BINARY_DIR}/parsers_fuzz_brotli_dictionary.cpp")
add_custom_command(
  OUTPUT "${_parsers_fuzz_dictionary}"
  COMMAND brotlidict "${_parsers_fuzz_dictionary}"
  DEPENDS brotlidict
  VERBATIM)
set_source_files_properties("${_parsers_fuzz_dictionary}" PROPERTIES COMPILE_OPTIONS -Wno-overlength-strings)

function(parsers_fuzz_target name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;LIBS;RUN")
  add_executable(${name} ${arg_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/shell/include ${PROJECT_SOURCE_DIR}/shell/src)
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_compile_definitions(${name} PRIVATE VANTO_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  target_link_libraries(${name} PRIVATE ${arg_LIBS})
  add_test(NAME ${name} COMMAND ${name} ${arg_RUN})
endfunction()

parsers_fuzz_target(fuzz_serve
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_serve.cpp
          ${PROJECT_SOURCE_DIR}/shell/src/serving/assets.cpp
          ${PROJECT_SOURCE_DIR}/shell/src/text/brotli.cpp
          ${_parsers_fuzz_dictionary}
  LIBS PkgConfig::PARSERS_FUZZ_BROTLIENC
  RUN -seed=1 -runs=40000 -max_len=4096 -max_total_time=120 -dict=${CMAKE_CURRENT_LIST_DIR}/url.dict)

parsers_fuzz_target(fuzz_url
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_url.cpp
          ${PROJECT_SOURCE_DIR}/shell/src/text/url.cpp
          ${PROJECT_SOURCE_DIR}/shell/src/text/idna.cpp
  RUN -seed=1 -runs=100000 -max_len=512 -max_total_time=120 -dict=${CMAKE_CURRENT_LIST_DIR}/url.dict)
