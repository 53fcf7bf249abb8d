# The Linux package: cpack builds the .deb into a temporary folder and the
# test reads it back with dpkg-deb.
if(WIN32 OR NOT TARGET vanto-ai)
  return()
endif()
add_test(NAME package_deb
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/package_deb_test.sh "${CMAKE_BINARY_DIR}" "${PROJECT_SOURCE_DIR}")
set_tests_properties(package_deb PROPERTIES TIMEOUT 300)
