# The version a user reads in the Debian package and in NEWS must be the
# project's, which the banner line and the manual page take from
# project(VERSION): the top entries of debian/changelog and NEWS name it,
# and so do the RPM spec's Version and its top %changelog entry.
#
#   cmake -DVERSION=<project version> -DSOURCE=<source folder> -P version_agrees.cmake
file(STRINGS "${SOURCE}/debian/changelog" changelog LIMIT_COUNT 1)
if(NOT changelog MATCHES "^quadrix \\(([^)]+)\\) " OR NOT CMAKE_MATCH_1 STREQUAL VERSION)
  message(FATAL_ERROR "debian/changelog begins \"${changelog}\", not version ${VERSION}")
endif()

file(STRINGS "${SOURCE}/NEWS" headings REGEX "^Version ")
list(GET headings 0 newest)
if(NOT newest STREQUAL "Version ${VERSION}")
  message(FATAL_ERROR "NEWS begins with \"${newest}\", not Version ${VERSION}")
endif()
set(spec "${SOURCE}/packaging/rpm/quadrix.spec")
file(STRINGS "${spec}" spec_version REGEX "^Version:")
file(STRINGS "${spec}" spec_entries REGEX "^\\* .* - [^ ]+$")
list(GET spec_entries 0 spec_newest)
if(NOT spec_version MATCHES "^Version: +([^ ]+)$" OR NOT CMAKE_MATCH_1 STREQUAL VERSION)
  message(FATAL_ERROR "packaging/rpm/quadrix.spec says \"${spec_version}\", not version ${VERSION}")
endif()
if(NOT spec_newest MATCHES " - ${VERSION}-[0-9]+$")
  message(FATAL_ERROR "packaging/rpm/quadrix.spec's %changelog begins \"${spec_newest}\", not version ${VERSION}")
endif()
message(STATUS "debian/changelog, NEWS and the RPM spec name version ${VERSION}")
