# Run by CPack on the staged files of a Debian package for another
# architecture (arm64 from an amd64 host). CPack's own dpkg-shlibdeps call
# looks for the programs' libraries on this host and finds none of the
# target's; this runs dpkg-shlibdeps against the cross toolchain's root
# instead. The packages that root comes from name the target's packages in
# their own way ("libc6:arm64", "libgcc-s1-arm64-cross"); the Depends field
# gets the names the target system itself uses. The cross libc's shlibs
# file asks for its own version; a native build gets, from glibc's symbols
# file, the newest GNU C Library symbol version the programs use, and so
# does this one.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()

set(stage "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
file(GLOB programs RELATIVE "${stage}" "${stage}${CPACK_PACKAGING_INSTALL_PREFIX}/${CPACK_QUADRIX_BIN_DIR}/*")
list(TRANSFORM programs PREPEND "./")

# dpkg-shlibdeps wants to be run from a source package's top folder.
file(WRITE "${stage}/debian/control" "")
execute_process(COMMAND dpkg-shlibdeps "-l${CPACK_QUADRIX_TARGET_ROOT}/lib" -O ${programs}
                WORKING_DIRECTORY "${stage}" RESULT_VARIABLE status OUTPUT_VARIABLE found
                ERROR_VARIABLE errors)
file(REMOVE_RECURSE "${stage}/debian")
if(NOT status EQUAL 0 OR NOT found MATCHES "shlibs:Depends=([^\n]+)")
  message(FATAL_ERROR "dpkg-shlibdeps for ${CPACK_DEBIAN_PACKAGE_ARCHITECTURE}: ${errors}")
endif()
set(depends "${CMAKE_MATCH_1}")
string(REPLACE ":${CPACK_DEBIAN_PACKAGE_ARCHITECTURE}" "" depends "${depends}")
string(REPLACE "-${CPACK_DEBIAN_PACKAGE_ARCHITECTURE}-cross" "" depends "${depends}")

set(newest "")
foreach(program IN LISTS programs)
  execute_process(COMMAND "${CPACK_QUADRIX_READELF}" --version-info --wide "${program}"
                  WORKING_DIRECTORY "${stage}" OUTPUT_VARIABLE versions COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX MATCHALL "GLIBC_[0-9]+(\\.[0-9]+)+" versions "${versions}")
  foreach(version IN LISTS versions)
    string(REPLACE "GLIBC_" "" version "${version}")
    if(version VERSION_GREATER newest)
      set(newest "${version}")
    endif()
  endforeach()
endforeach()
if(newest)
  string(REGEX REPLACE "libc6 \\(>= [^)]+\\)" "libc6 (>= ${newest})" depends "${depends}")
endif()

message(STATUS "Depends (${CPACK_DEBIAN_PACKAGE_ARCHITECTURE}): ${depends}")
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${depends}")
