# The sanitizer builds run only the tests labelled core. Every GoogleTest program labelled core
# joins the target `core_checks`, which builds just what those tests need, so those builds leave
# the window tests out.
function(gtest_discover_tests target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "PROPERTIES")
  if("core" IN_LIST arg_PROPERTIES)
    set_property(GLOBAL APPEND PROPERTY KORVANE_CORE_TEST_TARGETS ${target})
  endif()
  _gtest_discover_tests(${ARGV})
endfunction()

# After the test folders: the programs the core tests start come with them.
function(korvane_add_core_checks)
  get_property(targets GLOBAL PROPERTY KORVANE_CORE_TEST_TARGETS)
  add_custom_target(core_checks DEPENDS ${targets} korvane korvanectl korvane-board korvane_help)
endfunction()
