brivo_bench(brivo_humanizer_bench ${CMAKE_CURRENT_SOURCE_DIR}/humanizer_bench.cpp core_text Qt6::Gui)
