# Installation: both programs, one manual page for the two, and the
# documents. Works for any prefix, root or not (--prefix ~/.local).
if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/WindowsInstall.cmake)
  return()
endif()
include(GNUInstallDirs)

install(TARGETS quadrix quadrix16 RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The page takes the project version and the release date; quadrix16.1 is
# a symbolic link to it, made here so that install() copies it as a link.
include(${CMAKE_CURRENT_LIST_DIR}/ReleaseDate.cmake)
quadrix_release_date(QUADRIX_MAN_DATE)
set(QUADRIX_MAN_DIR ${CMAKE_CURRENT_BINARY_DIR}/man)
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/man/quadrix.1.in ${QUADRIX_MAN_DIR}/quadrix.1 @ONLY)
file(CREATE_LINK quadrix.1 ${QUADRIX_MAN_DIR}/quadrix16.1 SYMBOLIC)
install(FILES ${QUADRIX_MAN_DIR}/quadrix.1 ${QUADRIX_MAN_DIR}/quadrix16.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/README.md ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE
              ${CMAKE_CURRENT_SOURCE_DIR}/NEWS
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# How the built programs run on this host, for tests/install/check_install.sh:
# through the toolchain's emulator when the build is for another target.
file(WRITE ${PROJECT_BINARY_DIR}/launcher.txt "${CMAKE_CROSSCOMPILING_EMULATOR}")
