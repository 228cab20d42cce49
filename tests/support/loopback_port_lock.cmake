# Included by CTest after the tests are discovered. The loopback sign-in tests bind the fixed
# port 43823, so no two of them may run at once. This keeps them apart within one run, where
# waiting for LoopbackPortLock would hold a test slot; the lock keeps apart two runs.
foreach(test_name IN LISTS brivo_features_tests_TESTS brivo_spine_tests_TESTS)
  if(test_name MATCHES "^Loopback")
    set_tests_properties("${test_name}" PROPERTIES RESOURCE_LOCK brivo_loopback_port)
  endif()
endforeach()
