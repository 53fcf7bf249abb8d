# libFuzzer target over the bridge's whole request path, run for a bounded
# number of inputs from the committed corpus (run it by hand without -runs
# for longer). The bridge and its handlers are compiled into the target with
# coverage and the sanitizers; the application's generated context gives it
# the real grant table.
add_executable(fuzz_bridge
  ${CMAKE_CURRENT_LIST_DIR}/fuzz_bridge.cpp
  ${PROJECT_SOURCE_DIR}/shell/src/bridge/bridge.cpp
  ${PROJECT_SOURCE_DIR}/shell/src/bridge/handlers/app.cpp
  ${PROJECT_SOURCE_DIR}/shell/src/bridge/handlers/event.cpp
  ${PROJECT_SOURCE_DIR}/shell/src/bridge/handlers/path.cpp
  ${PROJECT_SOURCE_DIR}/shell/src/bridge/handlers/window.cpp)
target_include_directories(fuzz_bridge PRIVATE ${PROJECT_SOURCE_DIR}/shell/include ${PROJECT_SOURCE_DIR}/shell/src)
target_compile_options(fuzz_bridge PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
target_link_options(fuzz_bridge PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_libraries(fuzz_bridge PRIVATE app_context shell_core nlohmann_json::nlohmann_json)

# New inputs go to a working folder; the committed seeds stay as they are.
set(_bridge_corpus "${CMAKE_CURRENT_BINARY_DIR}/fuzz_bridge_corpus")
file(MAKE_DIRECTORY "${_bridge_corpus}")
add_test(NAME fuzz_bridge
         COMMAND fuzz_bridge -seed=1 -runs=20000 -max_len=4096 -rss_limit_mb=2048 -max_total_time=100
                 -dict=${CMAKE_CURRENT_LIST_DIR}/bridge.dict "${_bridge_corpus}" "${CMAKE_CURRENT_LIST_DIR}/corpus/bridge")
