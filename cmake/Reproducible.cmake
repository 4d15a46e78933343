# Builds from different folders give the same programs: the source and
# build folders are taken out of every path the compiler writes (debug
# information, the file names of assertions). The build folder comes last,
# as GCC tries the last mapping first and it may lie inside the source.
# A coverage build keeps them: its report finds the sources by those paths.
include(CheckCXXCompilerFlag)
check_cxx_compiler_flag(-ffile-prefix-map=/a=. QUADRIX_HAS_FILE_PREFIX_MAP)
if(QUADRIX_HAS_FILE_PREFIX_MAP AND NOT QUADRIX_COVERAGE)
  add_compile_options("-ffile-prefix-map=${PROJECT_SOURCE_DIR}=." "-ffile-prefix-map=${PROJECT_BINARY_DIR}=.")
endif()
