# Run by CPack on the staged files before it builds a package. For a
# Debian package: the manual page gzipped with the link following it, the
# licence as the package's copyright file, as Debian policy asks, and the
# package's lintian overrides.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()

set(root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
set(man "${root}/${CPACK_QUADRIX_MAN_DIR}")
set(doc "${root}/${CPACK_QUADRIX_DOC_DIR}")

find_program(GZIP gzip REQUIRED)
execute_process(COMMAND ${GZIP} -9 -n -f quadrix.1 WORKING_DIRECTORY ${man}
                COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE ${man}/quadrix16.1)
file(CREATE_LINK quadrix.1.gz ${man}/quadrix16.1.gz SYMBOLIC)

file(RENAME ${doc}/LICENSE ${doc}/copyright)

# A native package carries its own changelog; this one names the version
# and the date the package was made (SOURCE_DATE_EPOCH when it is set).
string(TIMESTAMP made "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(WRITE ${doc}/changelog
     "quadrix (${CPACK_PACKAGE_VERSION}) unstable; urgency=medium\n\n"
     "  * Package of QUADRIX ${CPACK_PACKAGE_VERSION}.\n\n"
     " -- ${CPACK_DEBIAN_PACKAGE_MAINTAINER}  ${made}\n")
execute_process(COMMAND ${GZIP} -9 -n -f changelog WORKING_DIRECTORY ${doc}
                COMMAND_ERROR_IS_FATAL ANY)

# The programs' messages are kept byte for byte as their users know them,
# misspellings included; lintian is told so rather than left to flag them.
file(WRITE ${root}/share/lintian/overrides/quadrix
     "# The messages keep their established spelling byte for byte.\n"
     "quadrix: spelling-error-in-binary arguement argument [usr/bin/quadrix*]\n"
     "quadrix: spelling-error-in-binary arguements arguments [usr/bin/quadrix*]\n")
