# The Windows ZIP: `cpack` (or `cpack -G ZIP`) in a Windows build tree
# gives quadrix-<version>-windows-x86_64.zip. The Debian package is no
# CPack package: it is built from debian/ by dpkg-buildpackage, the way a
# distribution builds it.
if(NOT WIN32)
  return()
endif()

set(CPACK_PACKAGE_NAME quadrix)
set(CPACK_PACKAGE_VENDOR "the QUADRIX authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "convert files to and from MIME base 64 text")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_FILE_NAME "quadrix-${PROJECT_VERSION}-windows-x86_64")
# The entries' dates: SOURCE_DATE_EPOCH when it is set (cpack takes it),
# written in UTC. Their owner is the user who runs cpack: `fakeroot cpack`
# gives root, as for the Debian package.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/PackageTimeZone.cmake)

include(CPack)
