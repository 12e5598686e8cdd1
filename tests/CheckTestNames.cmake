# Fails when a test name holds a value GoogleTest could only print as raw bytes
# ("56-byte object <60-C3 ...>"): such names change with every build and bury ctest's output.
# Give the suite's case type a PrintTo (see README.md).
execute_process(COMMAND ${CTEST} --test-dir ${BUILD_DIR} -N
                OUTPUT_VARIABLE listing RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "ctest -N failed: ${result}")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(bad "")
foreach(line IN LISTS lines)
  if(line MATCHES "-byte object <")
    string(REGEX REPLACE "^ *Test +#[0-9]+: " "" name "${line}")
    string(REGEX REPLACE "GetParam\\(\\) = .*" "GetParam() = ..." name "${name}")
    list(APPEND bad "${name}")
  endif()
endforeach()
if(bad)
  list(LENGTH bad count)
  list(JOIN bad "\n  " shown)
  message(FATAL_ERROR "${count} test names hold raw bytes:\n  ${shown}")
endif()
