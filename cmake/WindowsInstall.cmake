# Installation of the Windows build, as its ZIP holds it: both programs at
# the top, beside README.txt and LICENSE.txt. The documents get CR LF line
# ends, which every Windows editor shows as lines (Notepad before Windows 10
# 1809 shows a file with bare line feeds as one long line).
# The installer (target msi) holds the same files.
include(${CMAKE_CURRENT_LIST_DIR}/WindowsInstaller.cmake)

install(TARGETS quadrix quadrix16 RUNTIME DESTINATION .)

install(CODE "
  set(quadrix_documents
      \"${PROJECT_SOURCE_DIR}/README.md=README.txt\"
      \"${PROJECT_SOURCE_DIR}/LICENSE=LICENSE.txt\")
  foreach(pair IN LISTS quadrix_documents)
    string(REPLACE \"=\" \";\" pair \"\${pair}\")
    list(GET pair 0 source)
    list(GET pair 1 target)
    file(READ \"\${source}\" text)
    string(REPLACE \"\\r\\n\" \"\\n\" text \"\${text}\")
    string(REPLACE \"\\n\" \"\\r\\n\" text \"\${text}\")
    set(destination \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${target}\")
    message(STATUS \"Installing: \${destination}\")
    file(WRITE \"\${destination}\" \"\${text}\")
    # As install() sets them for the programs: not the builder's umask.
    file(CHMOD \"\${destination}\" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  endforeach()
")
