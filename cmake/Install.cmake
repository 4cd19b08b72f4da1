# Installation and packaging. `cmake --install` puts the programs, the
# desktop entry, the icon, the manual pages, the bash completion and the
# library (headers, CMake package, pkg-config file) in the usual places;
# `cpack -G DEB` in the build folder makes the three Debian packages:
#   corvane         component cli  the command line (no Qt)
#   corvane-gui     component gui  the desktop program (Qt 6, fonts, translations)
#   libcorvane-dev  component dev  headers, archives, CMake and pkg-config files
# An install rule without a component of its own belongs to the command line.
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME cli)
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# The Debian package installs below /usr whatever the build's prefix.
set(CORVANE_PACKAGE_PREFIX /usr)
# Headers go to include/corvane/<layer>/ and include each other as
# <corvane/...>: users put include/ on their path, never include/corvane.
set(CORVANE_INCLUDE_DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})  # as corvane_core's INSTALL_INTERFACE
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

# Manual pages and the changelog are installed compressed, as Debian has
# them (gzip -9n: no name or time stamp, the same bytes every build); the
# pages carry the version in their title line (cmake/ManPage.cmake).
find_program(CORVANE_GZIP gzip)
function(corvane_install_man page component)
  set(made ${CMAKE_CURRENT_BINARY_DIR}/man/${page})
  set(steps COMMAND ${CMAKE_COMMAND} -DIN=${CMAKE_CURRENT_SOURCE_DIR}/man/${page} -DOUT=${made}
                    -DVERSION=${PROJECT_VERSION} -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/ManPage.cmake)
  if(CORVANE_GZIP)
    list(APPEND steps COMMAND ${CORVANE_GZIP} -9nf ${made})
    set(made ${made}.gz)
  endif()
  add_custom_command(OUTPUT ${made} ${steps} DEPENDS man/${page} cmake/ManPage.cmake VERBATIM)
  add_custom_target(corvane_man_${page} ALL DEPENDS ${made})
  install(FILES ${made} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT ${component})
endfunction()

# Every package has its copyright (machine-readable) and the changelog in
# its own documentation folder. A native package (no Debian revision in the
# version) names its changelog changelog.gz.
set(CORVANE_CHANGELOG ${CMAKE_CURRENT_BINARY_DIR}/packaging/changelog)
if(CORVANE_GZIP)
  add_custom_command(OUTPUT ${CORVANE_CHANGELOG}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/packaging/changelog ${CORVANE_CHANGELOG}
    COMMAND ${CORVANE_GZIP} -9nf ${CORVANE_CHANGELOG}
    DEPENDS packaging/changelog VERBATIM)
  add_custom_target(corvane_changelog ALL DEPENDS ${CORVANE_CHANGELOG}.gz)
  set(CORVANE_CHANGELOG ${CORVANE_CHANGELOG}.gz)
else()
  set(CORVANE_CHANGELOG ${CMAKE_CURRENT_SOURCE_DIR}/packaging/changelog)
endif()
function(corvane_install_docs package component)
  install(FILES packaging/copyright ${CORVANE_CHANGELOG}
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
endfunction()

# --- The command line ---
install(TARGETS corvane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT cli)
corvane_install_man(corvane.1 cli)
install(FILES packaging/corvane.bash-completion
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME corvane COMPONENT cli)
corvane_install_docs(corvane cli)

# --- The desktop program ---
if(TARGET corvane-gui)
  install(TARGETS corvane-gui RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT gui)
  corvane_install_man(corvane-gui.1 gui)
  install(FILES packaging/corvane.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
    COMPONENT gui)
  install(FILES packaging/corvane.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT gui)
  corvane_install_docs(corvane-gui gui)
endif()

# --- The library: the layer archives, the public headers with their paths,
# CMake package, pkg-config ---
install(TARGETS ${CORVANE_LAYERS} corvane_library EXPORT CorvaneTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev)
# What a program over the library includes: these, and every project header
# they include (cmake/PublicHeaders.cmake follows the includes). Internals
# stay out: the engine's buffer and escaping table, the command line, the
# window, the instance factories, the line reader, the settings folder
# rules, the window's workflow. tests/library checks that every installed
# header compiles on its own from the installed folder.
set(CORVANE_PUBLIC_HEADERS
  core/colors.h core/encoding.h core/errors.h core/ini_file.h core/keyword_table.h
  core/scanner.h core/table_scanner.h core/token_attributes.h core/version.h
  export/exporter.h export/formats.h
  themes/theme.h themes/theme_file.h themes/builtin_themes.h
  app/catalogue.h app/convert.h app/languages.h app/token_dump.h)
# Every scanner and every format's writer, those added later included.
file(GLOB CORVANE_SCANNER_HEADERS RELATIVE ${PROJECT_SOURCE_DIR} CONFIGURE_DEPENDS
  scanners/*.h export/*_writer.h)
list(APPEND CORVANE_PUBLIC_HEADERS ${CORVANE_SCANNER_HEADERS})
# For tests/library, which names the headers installed beyond these.
list(JOIN CORVANE_PUBLIC_HEADERS "\n" _corvane_roots)
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/public-headers-roots.txt "${_corvane_roots}\n")
file(GLOB_RECURSE CORVANE_ALL_HEADERS CONFIGURE_DEPENDS
  core/*.h scanners/*.h export/*.h themes/*.h app/*.h)
set(CORVANE_HEADER_STAGE ${CMAKE_CURRENT_BINARY_DIR}/public-headers)
set(CORVANE_HEADER_LIST ${CMAKE_CURRENT_BINARY_DIR}/public-headers.txt)
add_custom_command(OUTPUT ${CORVANE_HEADER_LIST}
  COMMAND ${CMAKE_COMMAND} -DROOT=${PROJECT_SOURCE_DIR} -DGENERATED=${PROJECT_BINARY_DIR}/generated
          "-DHEADERS=${CORVANE_PUBLIC_HEADERS}" -DOUT=${CORVANE_HEADER_STAGE}
          -DLIST=${CORVANE_HEADER_LIST} -P ${PROJECT_SOURCE_DIR}/cmake/PublicHeaders.cmake
  DEPENDS ${CORVANE_ALL_HEADERS} ${PROJECT_BINARY_DIR}/generated/core/version.h
          cmake/PublicHeaders.cmake
  COMMENT "Laying out the library's public headers" VERBATIM)
add_custom_target(corvane_public_headers ALL DEPENDS ${CORVANE_HEADER_LIST})
install(DIRECTORY ${CORVANE_HEADER_STAGE}/corvane DESTINATION ${CORVANE_INCLUDE_DESTINATION}
  COMPONENT dev)

install(EXPORT CorvaneTargets NAMESPACE Corvane:: DESTINATION ${CORVANE_CMAKE_DESTINATION}
  COMPONENT dev)
configure_package_config_file(packaging/CorvaneConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/CorvaneConfig.cmake
  INSTALL_DESTINATION ${CORVANE_CMAKE_DESTINATION})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/CorvaneConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/CorvaneConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/CorvaneConfigVersion.cmake
  DESTINATION ${CORVANE_CMAKE_DESTINATION} COMPONENT dev)

# The .pc file finds the prefix from its own place, so a relocated install
# (cpack's /usr, `cmake --install --prefix`) still points at itself.
file(RELATIVE_PATH CORVANE_PC_TO_PREFIX "/prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/prefix")
string(REGEX REPLACE "/$" "" CORVANE_PC_TO_PREFIX "${CORVANE_PC_TO_PREFIX}")
configure_file(packaging/corvane.pc.in ${CMAKE_CURRENT_BINARY_DIR}/corvane.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/corvane.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT dev)
corvane_install_docs(libcorvane-dev dev)

# --- Debian packages ---
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME corvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Corvane developers")
set(CPACK_PACKAGE_CONTACT "Corvane developers <corvane@example.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CORVANE_PACKAGE_PREFIX})
set(CPACK_STRIP_FILES ON)
# Files 0644, folders 0755 and control files as dpkg wants them, whatever
# the umask of the build.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL cli dev)
if(TARGET corvane-gui)
  list(APPEND CPACK_COMPONENTS_ALL gui)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SOURCE corvane)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the programs link come from dpkg-shlibdeps (dpkg-dev).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Each description: its summary line, then lines of at most 79 characters.
set(CORVANE_DESCRIPTION_LANGUAGES
"Corvane splits the source of thirteen languages (Object Pascal, Delphi form
definition, C++, Java, JavaScript, PHP, Perl, HTML, XML, INI, Inno Setup
script, Visual Basic and FoxPro) into tokens and writes them as
syntax-coloured HTML (also HTML5 with CSS, terminal colours or RTF), with
colours set per language.")

set(CPACK_DEBIAN_CLI_PACKAGE_NAME corvane)
set(CPACK_DEBIAN_CLI_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_CLI_DESCRIPTION
"turn program source into syntax-coloured HTML
${CORVANE_DESCRIPTION_LANGUAGES}

This package holds the corvane command line, which converts files, folders
and standard input; it needs no window system.")
if(TARGET corvane-gui)
  set(CPACK_DEBIAN_GUI_PACKAGE_NAME corvane-gui)
  set(CPACK_DEBIAN_GUI_PACKAGE_SECTION utils)
  # The window needs a platform plugin, a font that shows Japanese and Qt's
  # translations (its dialogs speak the window's language); the browser
  # preview opens through xdg-open.
  set(CPACK_DEBIAN_GUI_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-ipafont-gothic, qt6-translations-l10n")
  set(CPACK_DEBIAN_GUI_PACKAGE_RECOMMENDS "xdg-utils")
  set(CPACK_DEBIAN_GUI_DESCRIPTION
"desktop program that turns program source into coloured HTML
${CORVANE_DESCRIPTION_LANGUAGES}

This package holds corvane-gui, the Qt 6 desktop program: the source, the
HTML it makes and the colours of every language on pages of one window.")
endif()
set(CPACK_DEBIAN_DEV_PACKAGE_NAME libcorvane-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_DESCRIPTION
"C++20 library that turns program source into syntax-coloured HTML
${CORVANE_DESCRIPTION_LANGUAGES}

This package holds the Corvane library for C++20 programs: static archives,
the headers (#include <corvane/app/convert.h>), the CMake package Corvane
and the pkg-config file corvane.pc.")
# Debian does not accept a statically linked program (lintian's
# statically-linked-binary): the packages are made from a dynamic corvane.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_BINARY_DIR}/CorvanePackaging.cmake)
if(CORVANE_STATIC_CLI AND NOT CORVANE_SANITIZE AND NOT CORVANE_FUZZ)
  file(WRITE ${CPACK_PROJECT_CONFIG_FILE}
    "message(FATAL_ERROR \"corvane is linked statically, which a Debian package may not be: \"
  \"configure the build with -DCORVANE_STATIC_CLI=OFF to make the packages\")\n")
else()
  file(WRITE ${CPACK_PROJECT_CONFIG_FILE} "")
endif()
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build[^/]*/" "/out/")
include(CPack)
