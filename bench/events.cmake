brivo_bench(brivo_events_bench ${CMAKE_CURRENT_SOURCE_DIR}/events_bench.cpp feature_events
            feature_conversations feature_conversations_thread feature_tasks)
