# cmake -DCXX=compiler -DLAYER=name "-DINCLUDES=dir|dir..." "-DREFUSED=h h..."
#       "-DSEEN=h h..." -P layer_check.cmake: fails unless each header of
# SEEN is found on the layer's include path and none of REFUSED is, so
# that a source of the layer that includes one of them fails to build.
cmake_minimum_required(VERSION 3.25)
string(REPLACE "|" ";" includes "${INCLUDES}")
set(flags "")
foreach(dir IN LISTS includes)
  list(APPEND flags "-I${dir}")
endforeach()
separate_arguments(refused UNIX_COMMAND "${REFUSED}")
separate_arguments(seen UNIX_COMMAND "${SEEN}")
foreach(header IN LISTS refused seen)
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/layer_check_${LAYER}.cpp "#include \"${header}\"\n")
  execute_process(COMMAND ${CXX} -std=c++20 -E ${flags}
    ${CMAKE_CURRENT_BINARY_DIR}/layer_check_${LAYER}.cpp
    OUTPUT_QUIET ERROR_VARIABLE why RESULT_VARIABLE status)
  if(header IN_LIST refused AND status EQUAL 0)
    message(FATAL_ERROR "${LAYER} can include ${header}, which is no header of what it links")
  endif()
  if(header IN_LIST seen AND NOT status EQUAL 0)
    message(FATAL_ERROR "${LAYER} cannot include ${header}, which it links: ${why}")
  endif()
endforeach()
message(STATUS "${LAYER} sees ${SEEN} and not ${REFUSED}")
