brivo_bench(brivo_thread_view_bench ${CMAKE_CURRENT_SOURCE_DIR}/thread_view_bench.cpp
  feature_conversations_ui Qt6::Widgets)
target_include_directories(brivo_thread_view_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
