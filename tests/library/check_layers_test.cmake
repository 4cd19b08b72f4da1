# The layer check (cmake/CheckLayers.cmake) over a small tree of every
# layer: each include that goes the wrong way must be named, and no other.
#   cmake -DCHECK=<CheckLayers.cmake> -DWORK=<scratch folder> -P check_layers_test.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${WORK}")

# put(FILE LINE...): writes the file, one argument a line.
function(put path)
  list(JOIN ARGN "\n" text)
  file(WRITE "${WORK}/${path}" "${text}\n")
endfunction()

put(core/scanner.h "#include <string>" "#include \"core/encoding.h\"" "#include \"core/version.h\"")
put(core/encoding.h "#pragma once")
put(core/wrong.cpp "#include \"core/scanner.h\"" "#include \"scanners/pas.h\"")
put(scanners/pas.h "#include \"core/scanner.h\"")
put(scanners/wrong.cpp
  "#include \"scanners/pas.h\""
  "#include \"export/exporter.h\""
  "#include \"../app/catalogue.h\""
  "  #  include <export/formats.h>")
put(export/exporter.h "#include \"core/scanner.h\"" "#include <core/encoding.h>")
put(export/formats.h "#include \"exporter.h\"")
put(export/wrong.h "#include \"scanners/pas.h\"" "#include \"themes/theme.h\"")
put(themes/theme.h "#include \"core/scanner.h\"")
put(themes/wrong.cpp "#include \"themes/theme.h\"" "#include \"export/formats.h\""
  "#include \"app/catalogue.h\"")
put(app/catalogue.h "#include \"scanners/pas.h\"" "#include \"export/formats.h\""
  "#include \"themes/theme.h\"")
put(app/instances/pas.cpp "#include \"app/catalogue.h\"" "#include \"scanners/pas.h\"")
put(app/wrong.cpp "#include \"cli/options.h\"" "#include \"app/gui/window.h\"")
put(cli/options.h "#include \"app/catalogue.h\"" "#include \"core/version.h\"")
put(cli/wrong.cpp "#include \"app/gui/window.h\"")
put(app/gui/window.h "#include <QWidget>" "#include \"app/catalogue.h\"" "#include \"window_parts.h\"")
put(app/gui/window_parts.h "#pragma once")
put(app/gui/wrong.cpp "#include \"cli/options.h\"")

set(expected
  "app/gui/wrong.cpp: #include \"cli/options.h\""
  "app/wrong.cpp: #include \"app/gui/window.h\""
  "app/wrong.cpp: #include \"cli/options.h\""
  "cli/wrong.cpp: #include \"app/gui/window.h\""
  "core/wrong.cpp: #include \"scanners/pas.h\""
  "export/wrong.h: #include \"scanners/pas.h\""
  "export/wrong.h: #include \"themes/theme.h\""
  "themes/wrong.cpp: #include \"app/catalogue.h\""
  "themes/wrong.cpp: #include \"export/formats.h\""
  "scanners/wrong.cpp: #include \"../app/catalogue.h\""
  "scanners/wrong.cpp: #include \"export/exporter.h\""
  "scanners/wrong.cpp: #  include <export/formats.h>")

execute_process(COMMAND ${CMAKE_COMMAND} -DCORVANE_ROOT=${WORK} -P ${CHECK}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(status EQUAL 0)
  message(FATAL_ERROR "the check passed includes that go the wrong way:\n${out}")
endif()
string(REGEX MATCHALL "\n +[^ \n][^\n]* \\([a-z/]+/ may include [^\n]*\\)" named "${out}")
list(TRANSFORM named REPLACE "^\n +(.*) \\([^(]*\\)$" "\\1")
list(SORT named)
list(SORT expected)
if(NOT named STREQUAL expected)
  list(JOIN named "\n  " named)
  list(JOIN expected "\n  " expected)
  message(FATAL_ERROR "the check named\n  ${named}\nrather than\n  ${expected}\n\n${out}")
endif()
list(LENGTH expected n)
message(STATUS "the check named the ${n} wrong includes and no other")
