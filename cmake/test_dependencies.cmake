# What only the tests and the benchmarks need is optional: building and
# running the programs needs the run packages alone. A missing one leaves
# its tests out with one warning that names it, unless
# QOVARN_REQUIRE_TEST_DEPS is on (as in CI): then the configure stops, so
# that no test group is ever dropped unseen.

# qovarn_test_dependency(NAME DEBIAN LEFT_OUT [ARGS...]): find_package(NAME
# ARGS...), setting NAME_FOUND in the caller. DEBIAN names the Debian
# packages that bring it, LEFT_OUT what is built without it.
function(qovarn_test_dependency name debian left_out)
  find_package(${name} ${ARGN} QUIET)
  set(${name}_FOUND ${${name}_FOUND} PARENT_SCOPE)
  if(${name}_FOUND)
    return()
  endif()
  set(what "${name} was not found (Debian: ${debian}; scripts/install-deps installs it)")
  if(QOVARN_REQUIRE_TEST_DEPS)
    message(FATAL_ERROR "${what}, and QOVARN_REQUIRE_TEST_DEPS wants every test dependency: "
                        "without it ${left_out} would be left out")
  endif()
  message(WARNING "${what}, so ${left_out} are left out")
endfunction()
