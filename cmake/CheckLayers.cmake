# The library's layers and what each may include:
#   core/                core/
#   scanners/            core/, scanners/
#   export/              core/, export/
#   themes/              core/, themes/
#   app/ (app/instances) core/, scanners/, export/, themes/, app/
#   cli/                 the above and cli/
#   app/gui/             the above and app/gui/
# Every #include "..." and #include <...> of every file below those folders
# is read; a path relative to the including file is resolved first, then the
# path is taken from the source folder. A path naming no layer (the standard
# library's, Qt's) is not checked. Fails listing every include that goes the
# wrong way.
#
#   cmake -DCORVANE_ROOT=<source folder> [-DCORVANE_STAMP=<file>] -P CheckLayers.cmake
#
# CORVANE_STAMP is touched when every include is allowed (the build's record
# that the check passed).
cmake_minimum_required(VERSION 3.25)

if(NOT CORVANE_ROOT)
  message(FATAL_ERROR "CheckLayers: set CORVANE_ROOT to the source folder")
endif()
cmake_path(SET root NORMALIZE "${CORVANE_ROOT}")

set(allowed_core core)
set(allowed_scanners core scanners)
set(allowed_export core export)
set(allowed_themes core themes)
set(allowed_app core scanners export themes app)
set(allowed_cli core scanners export themes app cli)
set(allowed_gui core scanners export themes app gui)

# The layer of a path relative to the source folder, or "" for none.
function(layer_of path out)
  if(path MATCHES "^app/gui/")
    set(${out} gui PARENT_SCOPE)
  elseif(path MATCHES "^(core|scanners|export|themes|app|cli)/")
    set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

function(folder_of layer out)
  if(layer STREQUAL "gui")
    set(${out} app/gui PARENT_SCOPE)
  else()
    set(${out} ${layer} PARENT_SCOPE)
  endif()
endfunction()

set(globs)
foreach(folder core scanners export themes app cli)
  foreach(ext h cpp in)
    list(APPEND globs "${root}/${folder}/*.${ext}")
  endforeach()
endforeach()
file(GLOB_RECURSE files RELATIVE "${root}" ${globs})
list(SORT files)

set(wrong "")
set(checked 0)
foreach(file IN LISTS files)
  layer_of("${file}" layer)
  file(STRINGS "${root}/${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">]+[\">]")
  cmake_path(GET file PARENT_PATH folder)
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]+)[\">].*$" "\\1" included
           "${line}")
    # Beside the including file first, as the compiler looks for "...".
    cmake_path(SET beside NORMALIZE "${root}/${folder}/${included}")
    if(EXISTS "${beside}" AND NOT IS_DIRECTORY "${beside}")
      cmake_path(RELATIVE_PATH beside BASE_DIRECTORY "${root}" OUTPUT_VARIABLE target)
    else()
      cmake_path(SET target NORMALIZE "${included}")
    endif()
    layer_of("${target}" target_layer)
    if(target_layer STREQUAL "")
      continue()
    endif()
    math(EXPR checked "${checked} + 1")
    if(NOT target_layer IN_LIST allowed_${layer})
      set(folders "")
      foreach(a IN LISTS allowed_${layer})
        folder_of(${a} f)
        list(APPEND folders "${f}/")
      endforeach()
      list(JOIN folders ", " folders)
      string(STRIP "${line}" shown)
      folder_of(${layer} own)
      string(APPEND wrong "  ${file}: ${shown} (${own}/ may include ${folders})\n")
    endif()
  endforeach()
endforeach()

if(NOT wrong STREQUAL "")
  message(FATAL_ERROR "Includes against the library's layers:\n${wrong}")
endif()
if(CORVANE_STAMP)
  file(TOUCH "${CORVANE_STAMP}")
endif()
message(STATUS "Layers: ${checked} includes of ${root} checked")
