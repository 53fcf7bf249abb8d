# Access control (shell/src/access): admission, the build-time resolver, and
# the tables inside generated contexts.
if(CMAKE_CROSSCOMPILING)
  return()  # the resolver and the generator run on the build machine only
endif()

# With the generator's access-control statements (contextgen_emit_acl, in
# contextgen/contextgen.cmake): a bad folder fails its build with the
# resolver's message.
add_executable(acl_test ${CMAKE_CURRENT_LIST_DIR}/acl_admission_test.cpp ${CMAKE_CURRENT_LIST_DIR}/acl_resolve_test.cpp)
target_link_libraries(acl_test PRIVATE contextgen_emit_acl shell_acl_resolve GTest::gtest_main)
target_compile_definitions(acl_test PRIVATE VANTO_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
gtest_discover_tests(acl_test DISCOVERY_TIMEOUT 30)

# The application's own context, and one generated from a fixture folder
# that uses every grant shape the generator writes.
function(acl_context_test name context capabilities)
  add_executable(${name} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/acl_context_test.cpp)
  target_link_libraries(${name} PRIVATE ${context} shell_acl_resolve GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE VANTO_CAPABILITIES_DIR="${capabilities}" ${ARGN})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 30)
endfunction()

acl_context_test(acl_context_test app_context "${PROJECT_SOURCE_DIR}/capabilities" VANTO_EXPECT_PROJECT_TABLES)

vanto_context(acl_ctx_remote_grants
  CONFIG "${PROJECT_SOURCE_DIR}/config/app.json"
  CAPABILITIES "${PROJECT_SOURCE_DIR}/tests/fixtures/acl/remote-grants"
  FRONTEND "${PROJECT_SOURCE_DIR}/frontend"
  ICON "${PROJECT_SOURCE_DIR}/icons/icon.ico")
acl_context_test(acl_remote_context_test acl_ctx_remote_grants "${PROJECT_SOURCE_DIR}/tests/fixtures/acl/remote-grants")
