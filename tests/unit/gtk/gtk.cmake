# The Linux backend's parts that need no GTK (shell/src/gtk), without a window:
# the navigation hold's decision, the naming of finished downloads on a real
# folder, and the rendering policy.

# The navigation hold.
if(TARGET shell_gtk_no_toolkit)
  add_executable(paint_hold_test ${CMAKE_CURRENT_LIST_DIR}/paint_hold_test.cpp)
  target_link_libraries(paint_hold_test PRIVATE shell_gtk_no_toolkit GTest::gtest_main)
  gtest_discover_tests(paint_hold_test DISCOVERY_TIMEOUT 30)
endif()

# Naming a finished download, on a real folder: as the file system is,
# without hard links (FAT, some network mounts), and without an exclusive
# rename either (no_hard_links.c gives those answers).
if(TARGET shell_gtk_no_toolkit)
  add_library(no_hard_links SHARED ${CMAKE_CURRENT_LIST_DIR}/no_hard_links.c)

  add_executable(download_files_test ${CMAKE_CURRENT_LIST_DIR}/download_files_test.cpp)
  target_link_libraries(download_files_test PRIVATE shell_gtk_no_toolkit GTest::gtest_main)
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
endif()

# The rendering policy: decisions over a table of machines, and the probe
# over fixture trees that look like those machines.
if(TARGET shell_render_policy)
  add_executable(render_policy_test ${CMAKE_CURRENT_LIST_DIR}/render_policy_test.cpp)
  target_link_libraries(render_policy_test PRIVATE shell_render_policy GTest::gtest_main)
  gtest_discover_tests(render_policy_test DISCOVERY_TIMEOUT 60)
endif()
