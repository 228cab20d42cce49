# CTest runs a GoogleTest program one suite at a time: each suite is one CTest test, a process of its
# own with the filter "<suite>.*". A test process starts Qt, its fonts and the fixtures' services
# (about a second of processor time), so a process per test cost more than most tests themselves;
# suites stay apart from one another, and the tests of a suite share a process. A suite named in
# ALONE runs one process per test, for tests that read the process's own state (its libraries, its
# memory).
#
# The program is asked for its tests when CTest starts (not when it is built), and the answer is
# kept beside the program until it is built again.
function(brivo_discover_suites target)
  cmake_parse_arguments(S "" "" "ALONE" ${ARGN})
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake")
  file(GENERATE OUTPUT "${include_file}" CONTENT
"set(brivo_program [==[${target}]==])
set(brivo_executable [==[$<TARGET_FILE:${target}>]==])
set(brivo_alone [==[${S_ALONE}]==])
include([==[${PROJECT_SOURCE_DIR}/cmake/BrivoTestSuitesList.cmake]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
