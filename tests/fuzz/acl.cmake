# libFuzzer target over admission, run for a bounded number of inputs as a
# test (run it by hand without -runs for longer). The access-control code,
# the resolver that builds the real table at start and the URL parser are
# compiled into the target with coverage and the sanitizers.
add_executable(fuzz_admission
  ${CMAKE_CURRENT_LIST_DIR}/fuzz_admission.cpp
  ${PROJECT_SOURCE_DIR}/shell/src/access/acl.cpp
  ${PROJECT_SOURCE_DIR}/shell/src/access/acl_resolve.cpp
  ${PROJECT_SOURCE_DIR}/shell/src/text/url.cpp
  ${PROJECT_SOURCE_DIR}/shell/src/text/idna.cpp)
target_include_directories(fuzz_admission PRIVATE ${PROJECT_SOURCE_DIR}/shell/include ${PROJECT_SOURCE_DIR}/shell/src)
target_compile_options(fuzz_admission PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
target_link_options(fuzz_admission PRIVATE -fsanitize=fuzzer,address,undefined)
target_compile_definitions(fuzz_admission PRIVATE VANTO_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
target_link_libraries(fuzz_admission PRIVATE nlohmann_json::nlohmann_json)
# A fixed count, not a time cap: a cap that cuts the run short passes with
# however many inputs the machine had time for. 30,000 inputs take about
# 10 CPU-s; each input costs more than the one before as the corpus grows.
add_test(NAME fuzz_admission
         COMMAND fuzz_admission -seed=1 -runs=30000 -max_len=1024 -rss_limit_mb=2048)
set_tests_properties(fuzz_admission PROPERTIES TIMEOUT 300)
