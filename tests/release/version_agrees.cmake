# The version a user reads in the Debian package and in NEWS must be the
# project's, which the banner line and the manual page take from
# project(VERSION): the top entries of debian/changelog and NEWS name it.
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
message(STATUS "debian/changelog and NEWS name version ${VERSION}")
