# The Linux backend's naming of finished downloads, on a real folder: as the
# file system is, without hard links (FAT, some network mounts), and without
# an exclusive rename either (no_hard_links.c gives those answers).
if(NOT TARGET shell_gtk_decisions)
  return()
endif()

add_library(no_hard_links SHARED ${CMAKE_CURRENT_LIST_DIR}/no_hard_links.c)

add_executable(download_files_test ${CMAKE_CURRENT_LIST_DIR}/download_files_test.cpp)
target_link_libraries(download_files_test PRIVATE shell_gtk_decisions GTest::gtest_main)
add_test(NAME download_files COMMAND download_files_test)
add_test(NAME download_files_without_hard_links COMMAND download_files_test)
add_test(NAME download_files_without_links_or_exclusive_rename COMMAND download_files_test)
set_tests_properties(download_files_without_hard_links download_files_without_links_or_exclusive_rename
  # Preloaded ahead of a sanitizer's runtime in an instrumented build. By
  # name, found on the library path: LD_PRELOAD splits a path at its spaces.
  PROPERTIES ENVIRONMENT_MODIFICATION
  "LD_PRELOAD=set:$<TARGET_FILE_NAME:no_hard_links>;LD_LIBRARY_PATH=path_list_prepend:$<TARGET_FILE_DIR:no_hard_links>;ASAN_OPTIONS=string_append::verify_asan_link_order=0")
set_tests_properties(download_files_without_links_or_exclusive_rename
  PROPERTIES ENVIRONMENT "NO_RENAME_NOREPLACE=1")
