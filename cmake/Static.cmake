# Programs for any Linux: with QUADRIX_STATIC every program (the tests'
# too, so that the suite checks what is shipped) is linked statically, the
# C and C++ runtimes inside, no interpreter and no shared library. They
# are static PIE, so the system still loads them at a random address; the
# compiler's hardening (cmake/Hardening.cmake) is the same as in a
# dynamic build. The static presets build with it.
option(QUADRIX_STATIC "Link every program statically, as a static PIE" OFF)
if(NOT QUADRIX_STATIC)
  return()
endif()
if(WIN32)
  message(FATAL_ERROR "QUADRIX_STATIC is for Linux: the Windows programs are linked statically already")
endif()

include(CheckLinkerFlag)
check_linker_flag(CXX -static-pie QUADRIX_HAS_STATIC_PIE)
if(NOT QUADRIX_HAS_STATIC_PIE)
  message(FATAL_ERROR "QUADRIX_STATIC: this toolchain links no static PIE (-static-pie), "
                      "which needs the C library's static archive and rcrt1.o")
endif()
# In place of the -pie that CMake links every executable with (which, given
# after -static-pie, would make the program dynamic again).
set(CMAKE_CXX_LINK_OPTIONS_PIE -fPIE -static-pie)
