# Installation and packaging. `cmake --install` puts the programs, the
# desktop entry, the icon, the manual pages, the bash completion and the
# library (headers, CMake package, pkg-config file) in the usual places;
# `cpack -G DEB` in the build folder makes the Debian package.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# The Debian package installs below /usr whatever the build's prefix.
set(CORVANE_PACKAGE_PREFIX /usr)
set(CORVANE_INCLUDE_DESTINATION include/corvane)  # as corvane_core's INSTALL_INTERFACE
set(CORVANE_CMAKE_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Corvane)

# An installed program keeps its settings per user, never beside itself (run
# by root, it could write to /usr/bin). It tells it is installed by its folder:
# the install folder of this build, or of the package made from it.
set(_corvane_bindirs "${CMAKE_INSTALL_FULL_BINDIR}")
if(NOT IS_ABSOLUTE "${CMAKE_INSTALL_BINDIR}")
  list(APPEND _corvane_bindirs "${CORVANE_PACKAGE_PREFIX}/${CMAKE_INSTALL_BINDIR}")
endif()
list(REMOVE_DUPLICATES _corvane_bindirs)
string(REPLACE ";" ":" _corvane_bindirs "${_corvane_bindirs}")
set_property(SOURCE app/settings_location.cpp APPEND PROPERTY
  COMPILE_DEFINITIONS "CORVANE_INSTALL_BINDIRS=\"${_corvane_bindirs}\"")

# Manual pages are installed compressed, as Debian has them, with the
# version in their title line (cmake/ManPage.cmake).
find_program(CORVANE_GZIP gzip)
function(corvane_install_man page)
  set(made ${CMAKE_CURRENT_BINARY_DIR}/man/${page})
  set(steps COMMAND ${CMAKE_COMMAND} -DIN=${CMAKE_CURRENT_SOURCE_DIR}/man/${page} -DOUT=${made}
                    -DVERSION=${PROJECT_VERSION} -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/ManPage.cmake)
  if(CORVANE_GZIP)
    list(APPEND steps COMMAND ${CORVANE_GZIP} -9nf ${made})
    set(made ${made}.gz)
  endif()
  add_custom_command(OUTPUT ${made} ${steps} DEPENDS man/${page} cmake/ManPage.cmake VERBATIM)
  add_custom_target(corvane_man_${page} ALL DEPENDS ${made})
  install(FILES ${made} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()

# --- Programs and desktop integration ---
install(TARGETS corvane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
corvane_install_man(corvane.1)
install(FILES packaging/corvane.bash-completion
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME corvane)
if(TARGET corvane-gui)
  install(TARGETS corvane-gui RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  corvane_install_man(corvane-gui.1)
  install(FILES packaging/corvane.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES packaging/corvane.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endif()

# --- The library: the layer archives, the public headers with their paths,
# CMake package, pkg-config ---
install(TARGETS ${CORVANE_LAYERS} corvane_library EXPORT CorvaneTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
# Only what a program over the library includes, and what that includes.
# Internals stay out: the engine's buffer and escaping table, the command
# line, the window, the instance factories, the line reader, the settings
# folder rules, the window's workflow. tests/library checks that every
# installed header compiles on its own from the installed folder.
set(CORVANE_PUBLIC_HEADERS
  core/colors.h core/encoding.h core/errors.h core/ini_file.h core/keyword_table.h
  core/scanner.h core/table_scanner.h core/token_attributes.h
  core/byte_scan.h
  export/exporter.h export/formats.h export/html_writer.h export/html5_writer.h
  export/ansi_writer.h export/rtf_writer.h
  themes/theme.h themes/theme_file.h themes/builtin_themes.h
  app/catalogue.h app/convert.h app/languages.h app/token_dump.h)
file(GLOB CORVANE_SCANNER_HEADERS RELATIVE ${PROJECT_SOURCE_DIR} CONFIGURE_DEPENDS scanners/*.h)
foreach(header IN LISTS CORVANE_PUBLIC_HEADERS CORVANE_SCANNER_HEADERS)
  cmake_path(GET header PARENT_PATH folder)
  install(FILES ${header} DESTINATION ${CORVANE_INCLUDE_DESTINATION}/${folder})
endforeach()
install(FILES ${PROJECT_BINARY_DIR}/generated/core/version.h
  DESTINATION ${CORVANE_INCLUDE_DESTINATION}/core)

install(EXPORT CorvaneTargets NAMESPACE Corvane:: DESTINATION ${CORVANE_CMAKE_DESTINATION})
configure_package_config_file(packaging/CorvaneConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/CorvaneConfig.cmake
  INSTALL_DESTINATION ${CORVANE_CMAKE_DESTINATION})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/CorvaneConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/CorvaneConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/CorvaneConfigVersion.cmake
  DESTINATION ${CORVANE_CMAKE_DESTINATION})

# The .pc file finds the prefix from its own place, so a relocated install
# (cpack's /usr, `cmake --install --prefix`) still points at itself.
file(RELATIVE_PATH CORVANE_PC_TO_PREFIX "/prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/prefix")
string(REGEX REPLACE "/$" "" CORVANE_PC_TO_PREFIX "${CORVANE_PC_TO_PREFIX}")
configure_file(packaging/corvane.pc.in ${CMAKE_CURRENT_BINARY_DIR}/corvane.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/corvane.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# --- Debian package ---
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME corvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Corvane developers")
set(CPACK_PACKAGE_CONTACT "Corvane developers <corvane@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "turns program source into syntax-coloured HTML")
set(CPACK_PACKAGE_DESCRIPTION
  "Corvane splits the source of thirteen languages (Object Pascal, Delphi \
form definition, C++, Java, JavaScript, PHP, Perl, HTML, XML, INI, Inno \
Setup script, Visual Basic and FoxPro) into tokens and writes them as \
syntax-coloured HTML (also HTML5 with CSS, terminal colours or RTF), with \
colours set per language. It comes as the \
corvane command line, the corvane-gui desktop program (Qt 6) and the \
Corvane C++20 library (static archives, headers, CMake package and \
pkg-config file).")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CORVANE_PACKAGE_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the programs link come from dpkg-shlibdeps (dpkg-dev).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(TARGET corvane-gui)
  # The window needs a platform plugin, a font that shows Japanese and Qt's
  # translations (its dialogs speak the window's language); the browser
  # preview opens through xdg-open.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-ipafont-gothic, qt6-translations-l10n")
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
endif()
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build[^/]*/" "/out/")
include(CPack)
