# Configures SOURCE_DIR in a build tree of its own, builds TARGETS there and
# runs TEST, stopping at the first step that fails (cmake -P). The
# ThreadSanitizer tests use it: that sanitizer does not mix with the others,
# so each gets a tree of its own beside the native build.
# Arguments:
#   -DSOURCE_DIR=<project>  -DBINARY_DIR=<folder>  -DGENERATOR=<generator>
#   -DTEST=<program, relative to BINARY_DIR>
#   [-DSANITIZE=<QX_SANITIZE value>]  [-DSKIP=<QX_SKIP folders, separated by |>]
#   [-DTARGETS=<targets, separated by |>]  (default: the whole tree)
foreach(required SOURCE_DIR BINARY_DIR GENERATOR TEST)
  if(NOT ${required})
    message(FATAL_ERROR "run_in_own_tree.cmake: ${required} is not set")
  endif()
endforeach()

# The settings go through an initial cache file, so that lists keep their
# separators.
file(MAKE_DIRECTORY ${BINARY_DIR})
string(REPLACE "|" ";" _skip "${SKIP}")
file(WRITE ${BINARY_DIR}/own-tree-settings.cmake
  "set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING \"\")\n"
  "set(QX_SANITIZE \"${SANITIZE}\" CACHE STRING \"\")\n"
  "set(QX_SKIP \"${_skip}\" CACHE STRING \"\")\n")

set(_build ${CMAKE_COMMAND} --build ${BINARY_DIR} -j2)
if(TARGETS)
  string(REPLACE "|" ";" _targets "${TARGETS}")
  list(APPEND _build --target ${_targets})
endif()

macro(run_step)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed (${result}):\n${output}")
  endif()
endmacro()

run_step(${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${BINARY_DIR} -G ${GENERATOR} -C ${BINARY_DIR}/own-tree-settings.cmake)
run_step(${_build})
run_step(${BINARY_DIR}/${TEST})
message(STATUS "${output}")
