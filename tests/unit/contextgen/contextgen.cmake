# The build-time generator (tools/contextgen): its failures, run as the build
# runs it, and its access-control statements.
if(CMAKE_CROSSCOMPILING)
  return()  # the generator runs on the build machine only
endif()

add_executable(contextgen_test "${CMAKE_CURRENT_LIST_DIR}/contextgen_test.cpp")
target_link_libraries(contextgen_test PRIVATE GTest::gtest_main)
target_compile_definitions(contextgen_test PRIVATE
  VANTO_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
  CONTEXTGEN="$<TARGET_FILE:contextgen>")
add_dependencies(contextgen_test contextgen)
gtest_discover_tests(contextgen_test DISCOVERY_TIMEOUT 30)

# The generator's access-control statements, for its tests and the resolver's.
add_library(contextgen_emit_acl STATIC
  ${PROJECT_SOURCE_DIR}/tools/contextgen/emit_acl.cpp
  ${PROJECT_SOURCE_DIR}/tools/contextgen/emit.cpp)
target_include_directories(contextgen_emit_acl PUBLIC ${PROJECT_SOURCE_DIR}/tools/contextgen)
target_link_libraries(contextgen_emit_acl PUBLIC shell_acl_resolve)

add_executable(emit_acl_test ${CMAKE_CURRENT_LIST_DIR}/emit_acl_test.cpp)
target_link_libraries(emit_acl_test PRIVATE contextgen_emit_acl GTest::gtest_main)
target_compile_definitions(emit_acl_test PRIVATE VANTO_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
gtest_discover_tests(emit_acl_test DISCOVERY_TIMEOUT 30)
