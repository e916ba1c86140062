# Script mode, run on every build: stamps the source revision and whether the tracked tree
# matched it. The output is rewritten only when it changes, so an unchanged tree rebuilds nothing.
# -DSRC=<source dir> -DIN=<template> -DOUT=<generated source>
set(KOBRANT_COMMIT "0000000000000000000000000000000000000000")
set(KOBRANT_TREE "unknown")
find_package(Git QUIET)
if(GIT_FOUND)
  execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse HEAD
    WORKING_DIRECTORY ${SRC} RESULT_VARIABLE rc OUTPUT_VARIABLE out
    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(rc EQUAL 0 AND out MATCHES "^[0-9a-f]+$")
    execute_process(COMMAND ${GIT_EXECUTABLE} status --porcelain --untracked-files=no
      WORKING_DIRECTORY ${SRC} RESULT_VARIABLE rc2 OUTPUT_VARIABLE st ERROR_QUIET)
    if(rc2 EQUAL 0)
      set(KOBRANT_COMMIT ${out})
      if(st STREQUAL "")
        set(KOBRANT_TREE "clean")
      else()
        set(KOBRANT_TREE "dirty")
      endif()
    endif()
  endif()
endif()
configure_file(${IN} ${OUT} @ONLY)
