# The uninstall target: removes every file that the last install from this
# build tree put in place (not one staged under DESTDIR), as
# installed_files.txt lists them, and the package's own documentation
# folder when that is left empty. Folders shared with other software (bin,
# share/man/man1) stay.
#
#   cmake -DINSTALLED_FILES=<build>/installed_files.txt -P cmake/Uninstall.cmake
if(NOT EXISTS "${INSTALLED_FILES}")
  message(FATAL_ERROR "nothing to uninstall: no ${INSTALLED_FILES} (install from this build first)")
endif()
file(STRINGS "${INSTALLED_FILES}" installed)
foreach(path IN LISTS installed)
  # IS_SYMLINK too: quadrix16.1 is a link, and EXISTS follows links.
  if(EXISTS "${path}" OR IS_SYMLINK "${path}")
    message(STATUS "Removing: ${path}")
    file(REMOVE "${path}")
  else()
    message(STATUS "Not there: ${path}")
  endif()
  get_filename_component(folder "${path}" DIRECTORY)
  get_filename_component(folder_name "${folder}" NAME)
  if(folder_name STREQUAL "quadrix")
    file(GLOB left "${folder}/*")
    if(NOT left)
      file(REMOVE_RECURSE "${folder}")
    endif()
  endif()
endforeach()
