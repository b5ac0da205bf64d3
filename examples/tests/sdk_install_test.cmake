# Installs the build into a fresh prefix, builds examples/sdk against it with
# find_package(qxgss) as a program outside the tree would, and runs it.
# Arguments (-D): BUILD_DIR, SDK_SOURCE, WORK, CONFIG, SANITIZE (may be empty).
file(REMOVE_RECURSE ${WORK})

# examples/README.md shows the program whole: it must be this one.
file(READ ${SDK_SOURCE}/hello_qxgss.cpp program)
file(READ ${SDK_SOURCE}/../README.md readme)
string(FIND "${readme}" "${program}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "examples/README.md does not show sdk/hello_qxgss.cpp as it is")
endif()
set(prefix ${WORK}/prefix)

function(run)
  execute_process(COMMAND ${ARGV} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "failed (${status}): ${ARGV}\n${out}\n${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
foreach(path include/qxgss/application.h include/qxgss/framework.hpp include/qxgss_services.h
             lib/cmake/qxgss/qxgssConfig.cmake bin/qxgssconfig bin/qxserver bin/qxclient
             share/qxgss/config/QxgssConfigFile.xsd)
  if(NOT EXISTS ${prefix}/${path})
    message(FATAL_ERROR "the installed layout lacks ${path}")
  endif()
endforeach()

set(flags "")
if(SANITIZE)
  set(flags "-fsanitize=${SANITIZE}")
endif()
run(${CMAKE_COMMAND} -S ${SDK_SOURCE} -B ${WORK}/build -DCMAKE_PREFIX_PATH=${prefix} "-DCMAKE_CXX_FLAGS=${flags}")
run(${CMAKE_COMMAND} --build ${WORK}/build)
run(${WORK}/build/hello_qxgss ${CONFIG} ${prefix}/lib authcid=alice)
if(NOT out STREQUAL "selected mechanism: M1\nunwrapped: hello\n")
  message(FATAL_ERROR "hello_qxgss printed:\n${out}")
endif()
message(STATUS "installed, built outside the tree and ran: ${out}")
