# Lays out the library's public headers as they are installed: each below
# corvane/ with its folder, its includes of the project's own headers
# written as <corvane/...>, so that a user's -I prefix/include finds them and
# a user's own "core/errors.h" never stands in for ours. Every project header
# a public header includes comes along, so each installed header compiles on
# its own.
#   cmake -DROOT=<source> -DGENERATED=<folder> -DHEADERS=<a.h;b.h> \
#         -DOUT=<folder> -DLIST=<file> -P PublicHeaders.cmake
# ROOT and GENERATED are searched in that order for "dir/file.h"; OUT gets
# OUT/corvane/dir/file.h (files no longer public are removed from it); LIST
# gets the installed headers, one a line.
cmake_minimum_required(VERSION 3.25)

function(corvane_find_header name result)
  foreach(base IN ITEMS "${ROOT}" "${GENERATED}")
    if(EXISTS "${base}/${name}" AND NOT IS_DIRECTORY "${base}/${name}")
      set(${result} "${base}/${name}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${result} "" PARENT_SCOPE)
endfunction()

set(pending ${HEADERS})
set(done "")
while(pending)
  list(POP_FRONT pending header)
  if(header IN_LIST done)
    continue()
  endif()
  list(APPEND done "${header}")
  corvane_find_header("${header}" file)
  if(NOT file)
    message(FATAL_ERROR "public header ${header} is not in ${ROOT} or ${GENERATED}")
  endif()
  file(READ "${file}" text)
  # Only the project's headers, named from the source root ("core/x.h"):
  # the standard library's stay as they are.
  string(REGEX MATCHALL "#include \"[a-z_]+/[^\"]+\"" includes "${text}")
  list(REMOVE_DUPLICATES includes)
  foreach(directive IN LISTS includes)
    string(REGEX REPLACE "^#include \"([^\"]+)\"$" "\\1" name "${directive}")
    corvane_find_header("${name}" found)
    if(found)
      string(REPLACE "${directive}" "#include <corvane/${name}>" text "${text}")
      list(APPEND pending "${name}")
    endif()
  endforeach()
  # Rewritten only when it changed, so an install finds it up to date.
  set(target "${OUT}/corvane/${header}")
  set(old "")
  if(EXISTS "${target}")
    file(READ "${target}" old)
  endif()
  if(NOT old STREQUAL text)
    file(WRITE "${target}" "${text}")
  endif()
endwhile()

list(SORT done)
file(GLOB_RECURSE present RELATIVE "${OUT}/corvane" "${OUT}/corvane/*")
foreach(name IN LISTS present)
  if(NOT name IN_LIST done)
    file(REMOVE "${OUT}/corvane/${name}")
  endif()
endforeach()
list(JOIN done "\n" listed)
file(WRITE "${LIST}" "${listed}\n")
