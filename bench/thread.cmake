brivo_bench(brivo_thread_bench ${CMAKE_CURRENT_SOURCE_DIR}/thread_bench.cpp feature_conversations
            feature_conversations_thread)
