brivo_bench(brivo_thread_memory_bench ${CMAKE_CURRENT_SOURCE_DIR}/thread_memory_bench.cpp
            feature_conversations_ui Qt6::Widgets)
target_compile_definitions(brivo_thread_memory_bench PRIVATE
  BARE_WINDOW_PROGRAM="$<TARGET_FILE:brivo_bare_window>")
add_dependencies(brivo_thread_memory_bench brivo_bare_window)
