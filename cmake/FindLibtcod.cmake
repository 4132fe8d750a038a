# libtcod, which the benchmarks measure the distance maps and the sight
# beside: its header and its shared library, found as a package so that
# CMAKE_DISABLE_FIND_PACKAGE_Libtcod hides it. Sets Libtcod_FOUND and the
# imported target Libtcod::libtcod.
find_path(LIBTCOD_INCLUDE_DIR libtcod.h)
find_library(LIBTCOD_LIBRARY tcod)
include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(Libtcod REQUIRED_VARS LIBTCOD_LIBRARY LIBTCOD_INCLUDE_DIR)
if(Libtcod_FOUND AND NOT TARGET Libtcod::libtcod)
  add_library(Libtcod::libtcod UNKNOWN IMPORTED)
  set_target_properties(Libtcod::libtcod PROPERTIES IMPORTED_LOCATION "${LIBTCOD_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${LIBTCOD_INCLUDE_DIR}")
endif()
