# The browser, run headless, that the tests open web pages in; found as a
# package so that CMAKE_DISABLE_FIND_PACKAGE_Chromium hides it. Sets
# Chromium_FOUND and CHROMIUM_EXECUTABLE.
find_program(CHROMIUM_EXECUTABLE chromium)
include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(Chromium REQUIRED_VARS CHROMIUM_EXECUTABLE)
