# Debian keeps libraries in the multiarch folder (lib/x86_64-linux-gnu),
# whatever the prefix; GNUInstallDirs does so only for /usr, and the packages
# are made below /usr from a build for any prefix. A libdir given wins.
# Included right after project(), before anything (Qt's packages) includes
# GNUInstallDirs and settles the libdir.
if(NOT DEFINED CACHE{CMAKE_INSTALL_LIBDIR} AND CMAKE_LIBRARY_ARCHITECTURE
   AND EXISTS /etc/debian_version)
  set(CMAKE_INSTALL_LIBDIR "lib/${CMAKE_LIBRARY_ARCHITECTURE}"
    CACHE PATH "Object code libraries (LIBDIR)")
endif()
