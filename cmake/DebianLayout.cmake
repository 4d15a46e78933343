# Run by CPack on the staged files before it builds a package. For a
# Debian package: the manual page gzipped with the link following it, and
# the licence as the package's copyright file, as Debian policy asks.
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
