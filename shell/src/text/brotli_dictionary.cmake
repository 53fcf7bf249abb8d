# The Brotli decoder's static dictionary, as C++ source generated at build
# time by tools/brotlidict from the build machine's libbrotlicommon. A cross
# build cannot run or link its own copy of the tool: it runs the one of a
# build-machine build, found through VANTO_HOST_BROTLIDICT or, by default,
# beside VANTO_HOST_CONTEXTGEN (both live under <build>/tools/).
set(VANTO_HOST_BROTLIDICT "" CACHE FILEPATH "brotlidict built for the build machine (cross builds)")

if(CMAKE_CROSSCOMPILING)
  set(_brotlidict "${VANTO_HOST_BROTLIDICT}")
  if(NOT _brotlidict AND VANTO_HOST_CONTEXTGEN)
    get_filename_component(_tools "${VANTO_HOST_CONTEXTGEN}" DIRECTORY)
    get_filename_component(_brotlidict "${_tools}/../brotlidict/brotlidict" ABSOLUTE)
  endif()
  if(NOT _brotlidict)
    message(FATAL_ERROR "cross builds need VANTO_HOST_BROTLIDICT (or VANTO_HOST_CONTEXTGEN): the brotlidict of a build-machine build")
  endif()
  set(_brotlidict_dep "${_brotlidict}")
else()
  pkg_check_modules(VANTO_BROTLICOMMON REQUIRED IMPORTED_TARGET libbrotlicommon)
  add_executable(brotlidict "${PROJECT_SOURCE_DIR}/tools/brotlidict/brotlidict.cpp")
  target_include_directories(brotlidict PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/src")
  target_link_libraries(brotlidict PRIVATE PkgConfig::VANTO_BROTLICOMMON)
  set_target_properties(brotlidict PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tools/brotlidict")
  set(_brotlidict "$<TARGET_FILE:brotlidict>")
  set(_brotlidict_dep brotlidict)
endif()

set(_dictionary_cpp "${CMAKE_CURRENT_BINARY_DIR}/brotli_dictionary.cpp")
add_custom_command(
  OUTPUT "${_dictionary_cpp}"
  COMMAND "${_brotlidict}" "${_dictionary_cpp}"
  DEPENDS ${_brotlidict_dep}
  COMMENT "Generating the Brotli static dictionary"
  VERBATIM)
target_sources(shell_core PRIVATE "${_dictionary_cpp}")
# One long string literal compiles fast; it is longer than the minimum that
# ISO C++ asks compilers to support, which GCC, Clang and MinGW all exceed.
set_source_files_properties("${_dictionary_cpp}" PROPERTIES
  COMPILE_OPTIONS "$<$<CXX_COMPILER_ID:GNU,Clang>:-Wno-overlength-strings>")
