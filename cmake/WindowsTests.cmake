# Under Wine every program start costs a good part of a second, so on Windows each test
# program is one ctest test (GoogleTest runs all its cases in one start) rather than one
# test per case as gtest_discover_tests makes on Linux. The test folders stay as they are.
function(gtest_discover_tests target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "PROPERTIES")
  add_test(NAME ${target} COMMAND ${target} --gtest_brief=1)
  if(arg_PROPERTIES)
    set_tests_properties(${target} PROPERTIES ${arg_PROPERTIES})
  endif()
endfunction()
