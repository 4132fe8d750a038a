# Installation. `cmake --install` puts in place:
#   bin/                      dungeon_generator and qovarn
#   libexec/qovarn/           the three exercise programs, kept off the PATH
#   include/qovarn/           the headers of the core and the game modules,
#                             included as <qovarn/dungeon.h>
#   lib/                      libqovarn_core.a and one static library per
#                             game module
#   lib/cmake/Qovarn/         the CMake package: Qovarn::core,
#                             Qovarn::monster_movement, Qovarn::screen_drawing,
#                             Qovarn::result_screens
#   lib/pkgconfig/            qovarn.pc (everything) and one file per library
#   share/man/man6/           dungeon_generator.6 and qovarn.6
# The Debian packages (debian/) are built from the same rules, with the two
# programs in games/.

include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# Consumers get the folder that holds qovarn/ on their include path, never
# qovarn/ itself, so that util.h or heap.h of their own are not shadowed.
# The headers include each other by plain name, which finds them beside
# each other in qovarn/.
set(QOVARN_INSTALL_HEADERDIR ${CMAKE_INSTALL_INCLUDEDIR}/qovarn)
set(QOVARN_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/Qovarn)
set(QOVARN_INSTALL_PKGCONFIGDIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# A plain "libcore.a" in a shared lib folder would collide with anything.
set_target_properties(core PROPERTIES OUTPUT_NAME qovarn_core)
target_include_directories(core INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)

# Each game module is installed as a static library holding exactly its one
# object file. A program that calls into the module links the same code as
# with the object module, and a library is what pkg-config, plain linker
# lines and exported CMake targets all handle without knowing object file
# names.
set(QOVARN_CURSES_BUILD_LINK "")
foreach(lib IN LISTS CURSES_LIBRARIES)
  list(APPEND QOVARN_CURSES_BUILD_LINK "$<BUILD_INTERFACE:${lib}>")
endforeach()

function(qovarn_module_library module)
  cmake_parse_arguments(M "CURSES" "" "" ${ARGN})
  set(lib qovarn_${module})
  add_library(${lib} STATIC $<TARGET_OBJECTS:${module}>)
  set_target_properties(${lib} PROPERTIES EXPORT_NAME ${module})
  target_include_directories(${lib} PUBLIC
    $<BUILD_INTERFACE:${PROJECT_BINARY_DIR}/game/include/${module}>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  target_link_libraries(${lib} PUBLIC core)
  if(M_CURSES)
    # Installed, curses comes from the package config's find_dependency.
    target_link_libraries(${lib} PUBLIC ${QOVARN_CURSES_BUILD_LINK}
      $<INSTALL_INTERFACE:Qovarn::curses>)
  endif()
endfunction()

qovarn_module_library(monster_movement)
qovarn_module_library(screen_drawing CURSES)
qovarn_module_library(result_screens CURSES)

install(TARGETS dungeon_generator qovarn
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS vararg_demo call_table_demo save_path_demo
  RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/qovarn)
install(TARGETS core qovarn_monster_movement qovarn_screen_drawing qovarn_result_screens
  EXPORT QovarnTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})

# The headers of what is installed as a library; the generator program's
# own header stays out, since no installed library defines its functions.
install(FILES
  ${PROJECT_SOURCE_DIR}/core/util.h
  ${PROJECT_SOURCE_DIR}/core/report.h
  ${PROJECT_SOURCE_DIR}/core/character.h
  ${PROJECT_SOURCE_DIR}/core/dungeon.h
  ${PROJECT_SOURCE_DIR}/core/generator.h
  ${PROJECT_SOURCE_DIR}/core/file_replace.h
  ${PROJECT_SOURCE_DIR}/core/save_file.h
  ${PROJECT_SOURCE_DIR}/core/heap.h
  ${PROJECT_SOURCE_DIR}/core/distance_map.h
  ${PROJECT_SOURCE_DIR}/game/movement_logic.h
  ${PROJECT_SOURCE_DIR}/game/draw_dungeon.h
  ${PROJECT_SOURCE_DIR}/game/display_result.h
  DESTINATION ${QOVARN_INSTALL_HEADERDIR})

install(FILES
  ${PROJECT_SOURCE_DIR}/man/dungeon_generator.6
  ${PROJECT_SOURCE_DIR}/man/qovarn.6
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)

# --- CMake package ---
install(EXPORT QovarnTargets
  NAMESPACE Qovarn::
  DESTINATION ${QOVARN_INSTALL_CMAKEDIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/QovarnConfig.cmake.in
  ${PROJECT_BINARY_DIR}/QovarnConfig.cmake
  INSTALL_DESTINATION ${QOVARN_INSTALL_CMAKEDIR})
# 0.x: a new minor version may change the interface.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/QovarnConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES
  ${PROJECT_BINARY_DIR}/QovarnConfig.cmake
  ${PROJECT_BINARY_DIR}/QovarnConfigVersion.cmake
  DESTINATION ${QOVARN_INSTALL_CMAKEDIR})

# --- pkg-config ---
# The files name the prefix the tree is installed to (/usr for the Debian
# packages), as pkg-config users expect; so they are written at install
# time, when `cmake --install --prefix` may have chosen another one than the
# build did. Everything but the prefix is filled in here.
function(qovarn_pkgconfig file name description requires lib)
  set(PC_NAME "${name}")
  set(PC_DESCRIPTION "${description}")
  set(PC_REQUIRES "${requires}")
  if(lib)
    set(PC_LIBS "-L\${libdir} -l${lib}")
  else()
    set(PC_LIBS "")
  endif()
  set(QOVARN_PC_PREFIX "@QOVARN_PC_PREFIX@")
  set(template ${PROJECT_BINARY_DIR}/pkgconfig/${file}.pc.in)
  set(out ${PROJECT_BINARY_DIR}/pkgconfig/${file}.pc)
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/qovarn.pc.in ${template} @ONLY)
  install(CODE "set(QOVARN_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
    configure_file(\"${template}\" \"${out}\" @ONLY)")
  install(FILES ${out} DESTINATION ${QOVARN_INSTALL_PKGCONFIGDIR})
endfunction()

qovarn_pkgconfig(qovarn-core "Qovarn core"
  "Qovarn level records, generator, files replaced whole, save file, heap and distance maps" "" qovarn_core)
qovarn_pkgconfig(qovarn-monster-movement "Qovarn monster movement"
  "Qovarn game module: the cell a monster wants next" "qovarn-core" qovarn_monster_movement)
qovarn_pkgconfig(qovarn-screen-drawing "Qovarn screen drawing"
  "Qovarn game module: the curses screen and map drawing" "qovarn-core ncurses"
  qovarn_screen_drawing)
qovarn_pkgconfig(qovarn-result-screens "Qovarn result screens"
  "Qovarn game module: the win and lose screens" "qovarn-core ncurses" qovarn_result_screens)
qovarn_pkgconfig(qovarn "Qovarn"
  "Qovarn core and the three game modules"
  "qovarn-monster-movement qovarn-screen-drawing qovarn-result-screens qovarn-core" "")
