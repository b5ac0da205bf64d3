# Builds the adapter's concurrency test in a ThreadSanitizer build of the
# tree in BINARY_DIR and runs it (cmake -P).
# Arguments: -DSOURCE_DIR=<tree> -DBINARY_DIR=<folder> -DGENERATOR=<generator>
set(_test ${BINARY_DIR}/mechanisms/gssapi/tests/qxgssapi_concurrency_tests)
foreach(step
    "${CMAKE_COMMAND};-S;${SOURCE_DIR};-B;${BINARY_DIR};-G;${GENERATOR};-DCMAKE_BUILD_TYPE=RelWithDebInfo;-DQX_SANITIZE=thread;-DQX_SKIP=pathwise\\;tools/dirscout\\;examples\\;qxgssconfig\\;bench\\;fuzz"
    "${CMAKE_COMMAND};--build;${BINARY_DIR};--target;qxgssapi_concurrency_tests;gssp2qxgssapi;gssp2qxnego;gssp2qxtest;-j2"
    "${_test}")
  execute_process(COMMAND ${step} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${step} failed (${result}):\n${output}")
  endif()
endforeach()
message(STATUS "${output}")
