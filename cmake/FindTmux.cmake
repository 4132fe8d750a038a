# The terminal the tests run the programs in: tmux, a program and nothing
# more, found as a package so that CMAKE_DISABLE_FIND_PACKAGE_Tmux hides it.
# Sets Tmux_FOUND and TMUX_EXECUTABLE.
find_program(TMUX_EXECUTABLE tmux)
include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(Tmux REQUIRED_VARS TMUX_EXECUTABLE)
