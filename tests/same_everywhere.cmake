# cmake -DNATIVE=path -DNODE=path -DSCRIPT=path.js -DHOME_DIR=dir -DLEVEL=file
#       -DGAMES=dir -P same_everywhere.cmake:
# runs this system's same_series and the browser's (SCRIPT, under node) on
# the same requests and fails where a line differs: the generator's series,
# the levels of seeds 1 to 1000, games played by a key pattern, and the
# recordings in GAMES, replayed on LEVEL as the saved level.
cmake_policy(SET CMP0007 NEW)
file(MAKE_DIRECTORY ${HOME_DIR}/.qovarn)
file(COPY_FILE ${LEVEL} ${HOME_DIR}/.qovarn/dungeon)
file(GLOB recordings ${GAMES}/*.rec)
list(SORT recordings)
list(JOIN recordings " " recordings)
set(requests "series 0 1 2027 2147483648 4294967295" "levels 1 1000" "wander 1 100"
  "games ${HOME_DIR} ${recordings}")
foreach(request IN LISTS requests)
  separate_arguments(args UNIX_COMMAND "${request}")
  execute_process(COMMAND ${NATIVE} ${args} OUTPUT_VARIABLE here RESULT_VARIABLE here_status)
  execute_process(COMMAND ${NODE} ${SCRIPT} ${args} OUTPUT_VARIABLE there
    ERROR_VARIABLE there_error RESULT_VARIABLE there_status)
  list(GET args 0 what)
  if(NOT here_status EQUAL 0 OR NOT there_status EQUAL 0)
    message(FATAL_ERROR "${what}: status ${here_status} here, ${there_status} in the browser's "
                        "build: ${there_error}")
  endif()
  string(STRIP "${here}" here)
  string(STRIP "${there}" there)
  string(REPLACE "\n" ";" here_lines "${here}")
  string(REPLACE "\n" ";" there_lines "${there}")
  list(LENGTH here_lines count)
  if(count LESS 5)
    message(FATAL_ERROR "${what}: only ${count} lines: ${here}")
  endif()
  if(NOT here STREQUAL there)
    foreach(line IN LISTS here_lines)
      list(FIND there_lines "${line}" at)
      if(at EQUAL -1)
        message(SEND_ERROR "here, not in the browser's build: ${line}")
      endif()
    endforeach()
    message(FATAL_ERROR "${what}: the browser's build differs from this system's")
  endif()
  message(STATUS "${what}: ${count} lines the same")
endforeach()
