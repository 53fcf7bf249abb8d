# The script bridge shared by the platform backends: the portable protocol
# and handlers (shell_bridge), and the page scripts embedded at build time.
# Included by each backend's backend.cmake.
include_guard(GLOBAL)

add_library(shell_bridge STATIC
  ${CMAKE_CURRENT_LIST_DIR}/bridge.cpp
  ${CMAKE_CURRENT_LIST_DIR}/envelope.cpp
  ${CMAKE_CURRENT_LIST_DIR}/handlers/app.cpp
  ${CMAKE_CURRENT_LIST_DIR}/handlers/event.cpp
  ${CMAKE_CURRENT_LIST_DIR}/handlers/path.cpp
  ${CMAKE_CURRENT_LIST_DIR}/handlers/window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scripts.cpp
)
target_include_directories(shell_bridge PUBLIC ${CMAKE_CURRENT_LIST_DIR}/../../include
                                        PRIVATE ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(shell_bridge PUBLIC shell_internal nlohmann_json::nlohmann_json)

# shell_embed_scripts(<header> <NAME> <file.js> [<NAME> <file.js>...]):
# a header with one `inline constexpr std::string_view k<NAME>` per script,
# remade whenever a script changes.
set(SHELL_EMBED_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/../embed.cmake")
function(shell_embed_scripts header)
  set(args "${ARGN}")
  set(pairs "")
  set(files "")
  list(LENGTH args n)
  math(EXPR last "${n} - 1")
  foreach(i RANGE 0 ${last} 2)
    math(EXPR j "${i} + 1")
    list(GET args ${i} name)
    list(GET args ${j} file)
    list(APPEND pairs "${name}=${file}")
    list(APPEND files "${file}")
  endforeach()
  string(REPLACE ";" "|" pairs_arg "${pairs}")
  add_custom_command(
    OUTPUT "${header}"
    COMMAND ${CMAKE_COMMAND} "-DOUT=${header}" "-DPAIRS=${pairs_arg}" -P "${SHELL_EMBED_SCRIPT}"
    DEPENDS ${files} "${SHELL_EMBED_SCRIPT}"
    COMMENT "Embedding page scripts into ${header}"
    VERBATIM)
endfunction()

# The page scripts, all in this folder, put together by scripts.cpp.
shell_embed_scripts("${CMAKE_CURRENT_BINARY_DIR}/bridge_scripts/bridge_scripts.hpp"
  Constants "${CMAKE_CURRENT_LIST_DIR}/constants.js"
  Invoke "${CMAKE_CURRENT_LIST_DIR}/invoke.js"
  TransportWebkit "${CMAKE_CURRENT_LIST_DIR}/transport-webkit.js"
  TransportWebview2 "${CMAKE_CURRENT_LIST_DIR}/transport-webview2.js")
target_sources(shell_bridge PRIVATE "${CMAKE_CURRENT_BINARY_DIR}/bridge_scripts/bridge_scripts.hpp")
target_include_directories(shell_bridge PRIVATE "${CMAKE_CURRENT_BINARY_DIR}/bridge_scripts")
