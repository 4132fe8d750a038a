# cmake -DPROGRAM=path -DREADELF=path -P random_calls_check.cmake: fails
# when PROGRAM calls into the C library's random generators other than
# through rand, initstate and setstate. A game keeps the generator's state
# as its own, so a stray srand, random or drand48 anywhere in the program
# would break the one series a seed gives.
cmake_policy(SET CMP0057 NEW) # IN_LIST
execute_process(COMMAND ${READELF} --dyn-syms -W ${PROGRAM} OUTPUT_VARIABLE symbols
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${READELF} could not read ${PROGRAM}")
endif()
string(REGEX MATCHALL " UND [a-z0-9_]*(rand|random|initstate|setstate)[a-z0-9_]*" calls "${symbols}")
set(allowed " UND rand" " UND initstate" " UND setstate")
foreach(call IN LISTS calls)
  if(NOT call IN_LIST allowed)
    string(REPLACE " UND " "" name "${call}")
    message(FATAL_ERROR "${PROGRAM} calls ${name}: only rand, initstate and setstate may draw")
  endif()
endforeach()
if(NOT " UND rand" IN_LIST calls OR NOT " UND initstate" IN_LIST calls)
  message(FATAL_ERROR "${PROGRAM} does not draw through rand and initstate: is it the game?")
endif()
message(STATUS "${PROGRAM} draws through rand, initstate and setstate only")
