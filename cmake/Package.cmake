# The Debian package: `cpack` (or `cpack -G DEB`) in the build tree gives
# quadrix_<version>_<architecture>.deb.
set(QUADRIX_PACKAGE_MAINTAINER "QUADRIX authors <quadrix@localhost>"
    CACHE STRING "Maintainer field of the Debian package: set it to the packager's name and address")

set(CPACK_PACKAGE_NAME quadrix)
set(CPACK_PACKAGE_VENDOR "the QUADRIX authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "convert files to and from MIME base 64 text")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "QUADRIX converts one file per run between raw bytes and MIME base 64\n"
       "text: lines of 60 characters from the alphabet of RFC 2045, written\n"
       "without padding. The decoder skips line ends, blanks, padding and every\n"
       "other character outside the alphabet, so padded text and text with CR LF\n"
       "line ends decode as well. Names and the mode that the command line\n"
       "leaves open are asked for on the console.\n"
       "\n"
       "Two programs are included, quadrix and quadrix16; they differ only in\n"
       "how a byte 26 (Ctrl-Z) in the text to decode is read.")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)

set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QUADRIX_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# Debian's own layout (manual pages gzipped, copyright and changelog files)
# is made on the staged files, for the Debian package only.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/DebianLayout.cmake)
set(CPACK_QUADRIX_MAN_DIR ${CMAKE_INSTALL_MANDIR}/man1)
set(CPACK_QUADRIX_DOC_DIR ${CMAKE_INSTALL_DOCDIR})

# A build for another architecture, when its toolchain names the target's
# Debian architecture and library root: the dependencies come from
# CrossDepends.cmake, since dpkg-shlibdeps cannot find the target's
# libraries on its own.
if(CMAKE_CROSSCOMPILING AND QUADRIX_DEBIAN_ARCHITECTURE)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${QUADRIX_DEBIAN_ARCHITECTURE})
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
  list(APPEND CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/CrossDepends.cmake)
  set(CPACK_QUADRIX_TARGET_ROOT ${QUADRIX_TARGET_ROOT})
  set(CPACK_QUADRIX_BIN_DIR ${CMAKE_INSTALL_BINDIR})
  set(CPACK_QUADRIX_READELF ${CMAKE_READELF})
  # For tests/install/check_install.sh: how its programs run on this host.
  set(CPACK_QUADRIX_LAUNCHER "${CMAKE_CROSSCOMPILING_EMULATOR}")
endif()

# The Windows build: `cpack -G ZIP` (the default there) in the build tree
# gives quadrix-<version>-windows-x86_64.zip.
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME "quadrix-${PROJECT_VERSION}-windows-x86_64")
endif()

include(CPack)
