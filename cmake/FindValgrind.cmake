# The memory checker the tests run the programs under; found as a package
# so that CMAKE_DISABLE_FIND_PACKAGE_Valgrind hides it. Sets Valgrind_FOUND
# and VALGRIND_EXECUTABLE.
find_program(VALGRIND_EXECUTABLE valgrind)
include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(Valgrind REQUIRED_VARS VALGRIND_EXECUTABLE)
