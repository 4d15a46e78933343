# Installation: both programs, one manual page for the two, and the
# documents. Works for any prefix, root or not (--prefix ~/.local).
if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/WindowsInstall.cmake)
  return()
endif()
include(GNUInstallDirs)

install(TARGETS quadrix quadrix16 RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The page takes the project version; quadrix16.1 is a symbolic link to it,
# made here so that install() copies it as a link.
set(QUADRIX_MAN_DIR ${CMAKE_CURRENT_BINARY_DIR}/man)
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/man/quadrix.1.in ${QUADRIX_MAN_DIR}/quadrix.1 @ONLY)
file(CREATE_LINK quadrix.1 ${QUADRIX_MAN_DIR}/quadrix16.1 SYMBOLIC)
install(FILES ${QUADRIX_MAN_DIR}/quadrix.1 ${QUADRIX_MAN_DIR}/quadrix16.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/README.md ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The manifest lists where the files went. An install staged under DESTDIR
# (as cpack stages a package) would otherwise list them without it, as if
# they were in the system's own folders, and the uninstall target would
# remove the system's copy. Runs last: every file above is listed by now.
install(CODE [[
  if(NOT "$ENV{DESTDIR}" STREQUAL "")
    list(TRANSFORM CMAKE_INSTALL_MANIFEST_FILES PREPEND "$ENV{DESTDIR}")
  endif()
]])
add_custom_target(uninstall
  COMMAND "${CMAKE_COMMAND}" "-DMANIFEST=${CMAKE_BINARY_DIR}/install_manifest.txt"
          -P "${CMAKE_CURRENT_LIST_DIR}/Uninstall.cmake"
  COMMENT "Removing the files of the last install from this build"
  VERBATIM)
