# Writes a manual page with the project's version in its title line: the
# pages in man/ name the program only (".TH ... "Corvane" ..."), so that the
# version is written once, in project().
#   cmake -DIN=<page> -DOUT=<page> -DVERSION=<version> -P ManPage.cmake
cmake_minimum_required(VERSION 3.25)
file(READ "${IN}" page)
string(REGEX REPLACE "(\n\\.TH [^\n]*)\"Corvane\"" "\\1\"Corvane ${VERSION}\"" made "${page}")
if(made STREQUAL page)
  message(FATAL_ERROR "${IN}: no \"Corvane\" in its .TH line to put the version after")
endif()
file(WRITE "${OUT}" "${made}")
