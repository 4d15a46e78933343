# The Windows installer: `cmake --build . --target msi` in a Windows build
# tree gives quadrix-<version>-windows-x86_64.msi, made by MakeMsi.cmake
# with wixl and msibuild (Debian's wixl and msitools).
#
# The upgrade code names QUADRIX for Windows Installer in every version, so
# a newer package replaces an older one. The product code names one
# version: made from the upgrade code and the version, it is the same in
# every build of that version.
set(quadrix_upgrade_code AF072B7E-8CEF-4A62-84C2-9D7E8B60D41A)
string(UUID quadrix_product_code NAMESPACE ${quadrix_upgrade_code} NAME "${PROJECT_VERSION}" TYPE SHA1 UPPER)
set(quadrix_msi ${CMAKE_BINARY_DIR}/quadrix-${PROJECT_VERSION}-windows-x86_64.msi)

add_custom_command(
  OUTPUT ${quadrix_msi}
  COMMAND ${CMAKE_COMMAND} -D BUILD_DIR=${CMAKE_BINARY_DIR} -D VERSION=${PROJECT_VERSION}
          -D UPGRADE_CODE=${quadrix_upgrade_code} -D PRODUCT_CODE=${quadrix_product_code}
          -D OUTPUT=${quadrix_msi} -P ${CMAKE_CURRENT_LIST_DIR}/MakeMsi.cmake
  DEPENDS quadrix quadrix16 ${CMAKE_CURRENT_LIST_DIR}/MakeMsi.cmake ${CMAKE_CURRENT_LIST_DIR}/quadrix.wxs
          ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
  COMMENT "Making ${quadrix_msi}"
  VERBATIM)
add_custom_target(msi DEPENDS ${quadrix_msi})
