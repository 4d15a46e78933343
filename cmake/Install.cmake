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

# The manifest lists where the files went. An install staged under DESTDIR
# (as cpack stages a package) would otherwise list them without it, as if
# they were in the system's own folders. The uninstall target takes its
# list from installed_files.txt, which only an install into its real place
# writes, so that a package made since does not make it forget where the
# last real install went. Runs last: every file above is listed by now.
set(QUADRIX_INSTALLED_FILES "${CMAKE_BINARY_DIR}/installed_files.txt")
install(CODE "set(quadrix_installed_files \"${QUADRIX_INSTALLED_FILES}\")")
install(CODE [[
  if("$ENV{DESTDIR}" STREQUAL "")
    list(JOIN CMAKE_INSTALL_MANIFEST_FILES "\n" installed)
    file(WRITE "${quadrix_installed_files}" "${installed}\n")
  else()
    list(TRANSFORM CMAKE_INSTALL_MANIFEST_FILES PREPEND "$ENV{DESTDIR}")
  endif()
]])
add_custom_target(uninstall
  COMMAND "${CMAKE_COMMAND}" "-DINSTALLED_FILES=${QUADRIX_INSTALLED_FILES}"
          -P "${CMAKE_CURRENT_LIST_DIR}/Uninstall.cmake"
  COMMENT "Removing the files of the last install from this build"
  VERBATIM)
