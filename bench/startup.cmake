# The bare window links the runner's first-frame watch, so both programs end at the same moment.
add_executable(brivo_bare_window ${CMAKE_CURRENT_SOURCE_DIR}/bare_window.cpp)
target_link_libraries(brivo_bare_window PRIVATE brivo_runner_host Qt6::Widgets)
add_executable(brivo_startup_bench ${CMAKE_CURRENT_SOURCE_DIR}/startup_bench.cpp)
target_link_libraries(brivo_startup_bench PRIVATE Qt6::Core)
target_compile_definitions(brivo_startup_bench PRIVATE
  BRIVO_PROGRAM="$<TARGET_FILE:brivo>" BARE_WINDOW_PROGRAM="$<TARGET_FILE:brivo_bare_window>")
add_dependencies(brivo_startup_bench brivo brivo_bare_window)
