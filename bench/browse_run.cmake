brivo_bench(brivo_browse_run_bench ${CMAKE_CURRENT_SOURCE_DIR}/browse_run_bench.cpp feature_browser
            feature_conversations)
