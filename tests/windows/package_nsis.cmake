# The Windows installer: cpack builds it with makensis into a temporary
# folder; it installs and uninstalls silently under Wine in a throwaway prefix.
if(NOT WIN32 OR NOT TARGET vanto-ai)
  return()
endif()
find_program(VANTO_MAKENSIS makensis REQUIRED)
add_test(NAME package_nsis
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/package_nsis_test.sh "${CMAKE_BINARY_DIR}" $<TARGET_FILE:vanto-ai>
          "${PROJECT_SOURCE_DIR}")
# A fresh Wine prefix takes a while to set up.
set_tests_properties(package_nsis PROPERTIES TIMEOUT 600)
