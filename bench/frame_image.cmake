brivo_bench(brivo_frame_image_bench ${CMAKE_CURRENT_SOURCE_DIR}/frame_image_bench.cpp
  feature_browser_ui Qt6::Widgets)
# The clock the tests use: the bench moves time itself.
target_sources(brivo_frame_image_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/fake_clock.cpp)
target_include_directories(brivo_frame_image_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
