# The executable's Windows resources (icon group, version block, manifest),
# read back from the built file with wrestool and objdump.
if(NOT WIN32 OR NOT TARGET vanto-ai)
  return()
endif()
find_package(Python3 REQUIRED COMPONENTS Interpreter)
find_program(VANTO_WRESTOOL wrestool REQUIRED)

# The cross-built context's window icon, printed under Wine for the
# comparison; it runs in the shared Wine environment of windows.cmake
# (fixture "wine", state folder wine-test).
add_executable(window_icon_dump ${CMAKE_CURRENT_LIST_DIR}/window_icon_dump.cpp)
target_link_libraries(window_icon_dump PRIVATE app_context)
set(_wine_state "${CMAKE_BINARY_DIR}/wine-test")

add_test(NAME windows_resources
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/resources_test.py
          --exe $<TARGET_FILE:vanto-ai>
          --ico ${PROJECT_SOURCE_DIR}/icons/icon.ico
          --manifest ${PROJECT_SOURCE_DIR}/resources/app.manifest
          --objdump ${CMAKE_OBJDUMP}
          --window-icon ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/wine_env.py run ${_wine_state}
                        $<TARGET_FILE:window_icon_dump>)
set_tests_properties(windows_resources PROPERTIES FIXTURES_REQUIRED wine RESOURCE_LOCK wine TIMEOUT 240)
