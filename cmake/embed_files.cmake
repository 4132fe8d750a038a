# cmake -DOUTPUT=file.cpp -DHEADER=name.h -DFILES="NAME=path;..." -P embed_files.cmake:
# writes OUTPUT, which defines each NAME as a string holding the bytes of its
# file as they are, so that files of other languages (the web page's HTML,
# CSS and script) are kept, read and checked as what they are.
set(delimiter "QOVARN_FILE")
file(WRITE ${OUTPUT} "/* Written by the build from the files named below; edit those. */\n#include \"${HEADER}\"\n")
foreach(entry IN LISTS FILES)
  string(REGEX MATCH "^([A-Z_]+)=(.*)$" matched "${entry}")
  if(NOT matched)
    message(FATAL_ERROR "embed_files: \"${entry}\" is not NAME=path")
  endif()
  set(name ${CMAKE_MATCH_1})
  set(path ${CMAKE_MATCH_2})
  file(READ ${path} text)
  string(FIND "${text}" ")${delimiter}\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "embed_files: ${path} holds )${delimiter}\", which would end its string")
  endif()
  get_filename_component(shown ${path} NAME)
  file(APPEND ${OUTPUT} "\n/* ${shown} */\nextern const char ${name}[] = R\"${delimiter}(${text})${delimiter}\";\n")
endforeach()
