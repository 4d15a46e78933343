# Makes the Windows installer from a Windows build tree (cmake -P, run by
# the msi target of WindowsInstaller.cmake): the files the ZIP holds,
# staged by the build's own install rules, put in a package by wixl, and
# the folder's place on the system PATH added with msibuild.
foreach(variable BUILD_DIR VERSION UPGRADE_CODE PRODUCT_CODE OUTPUT)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "MakeMsi.cmake: -D ${variable}=... is missing")
  endif()
endforeach()
foreach(tool wixl msibuild)
  find_program(path_of_${tool} ${tool})
  if(NOT path_of_${tool})
    message(FATAL_ERROR "MakeMsi.cmake: ${tool} is missing: tools/install-deps.sh windows installs it")
  endif()
endforeach()

# wixl takes each file's Source relative to the folder of the .wxs file.
set(work ${BUILD_DIR}/msi)
file(REMOVE_RECURSE ${work})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${work}/files --strip
                OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/quadrix.wxs ${work}/quadrix.wxs COPYONLY)
execute_process(COMMAND ${path_of_wixl} --arch x64 -D Version=${VERSION} -D UpgradeCode=${UPGRADE_CODE}
                        -D ProductCode=${PRODUCT_CODE} -o ${work}/quadrix.msi quadrix.wxs
                WORKING_DIRECTORY ${work} COMMAND_ERROR_IS_FATAL ANY)

# wixl has no Environment element: the table and the two standard actions
# that read it go in afterwards, at the places Windows Installer's own
# sequence gives them. The folder goes at the front of the system PATH
# ("=" set on install, "-" taken off on uninstall, "*" the machine's
# variable, "[INSTALLDIR];[~]" before what is there): wine's installer
# takes a value off together with the ";" after it, and one put at the end
# would leave the ";" before it behind. Only the two programs are found
# first there, since the folder holds no other program.
function(run_query query)
  execute_process(COMMAND ${path_of_msibuild} ${work}/quadrix.msi -q "${query}" COMMAND_ERROR_IS_FATAL ANY)
endfunction()
run_query("CREATE TABLE `Environment` (`Environment` CHAR(72) NOT NULL, `Name` CHAR(255) NOT NULL LOCALIZABLE, `Value` CHAR(255) LOCALIZABLE, `Component_` CHAR(72) NOT NULL PRIMARY KEY `Environment`)")
run_query("INSERT INTO `Environment` (`Environment`, `Name`, `Value`, `Component_`) VALUES ('PATH', '=-*PATH', '[INSTALLDIR];[~]', 'Programs')")
run_query("INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`) VALUES ('RemoveEnvironmentStrings', 3300)")
run_query("INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`) VALUES ('WriteEnvironmentStrings', 5200)")
file(RENAME ${work}/quadrix.msi ${OUTPUT})
