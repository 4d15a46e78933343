# The hardening a Debian packager expects of a program (dpkg-buildflags
# with hardening=+all): position-independent executables, fortified libc
# calls, stack protector and stack clash protection, control-flow
# protection, and full RELRO with immediate binding. The optimised build
# types get it, so a plain Release build and the package built from it
# carry the same flags. No .comment section either: the compiler's
# version string is no part of the program.
option(QUADRIX_HARDENING "Build Release, RelWithDebInfo and None with the usual hardening flags" ON)

include(CheckCXXCompilerFlag)
include(CheckLinkerFlag)
include(CheckPIESupported)

# Every target position-independent, and executables linked as PIE.
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
check_pie_supported(OUTPUT_VARIABLE pie_output LANGUAGES CXX)
if(NOT CMAKE_CXX_LINK_PIE_SUPPORTED)
  message(WARNING "This toolchain cannot link position-independent executables:\n${pie_output}")
endif()

# -fno-ident keeps the version string out of our own objects, but the
# toolchain's start files (crtbeginS.o, crtendS.o) bring theirs; it is
# taken out of each linked program.
function(quadrix_drop_comment target)
  if(QUADRIX_HARDENING AND CMAKE_OBJCOPY AND CMAKE_EXECUTABLE_FORMAT STREQUAL "ELF")
    add_custom_command(TARGET ${target} POST_BUILD
                       COMMAND ${CMAKE_OBJCOPY} --remove-section=.comment $<TARGET_FILE:${target}>
                       VERBATIM)
  endif()
endfunction()

if(NOT QUADRIX_HARDENING)
  return()
endif()

# None is the build type debhelper configures a Debian package with: an
# optimised build with dpkg-buildflags' flags, which in Debian 12 lack the
# stack clash and control-flow protection that this list adds.
set(optimised "$<CONFIG:Release,RelWithDebInfo,None>")

set(hardening_flags -fstack-protector-strong -fno-ident)
# Windows probes each new page of the stack itself (__chkstk); GCC's own
# probes do not build there (GCC 12 fails inside its SEH unwind notes).
if(NOT WIN32)
  list(APPEND hardening_flags -fstack-clash-protection)
endif()
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64|i.86|x86)$")
  list(APPEND hardening_flags -fcf-protection)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64|ARM64)$")
  list(APPEND hardening_flags -mbranch-protection=standard)
endif()
foreach(flag IN LISTS hardening_flags)
  string(MAKE_C_IDENTIFIER "QUADRIX_HAS${flag}" known)
  check_cxx_compiler_flag(${flag} ${known})
  if(${known})
    add_compile_options("$<${optimised}:${flag}>")
  endif()
endforeach()
# MinGW keeps the stack protector's and the fortified calls' checks in
# libssp, which the driver links (statically here) when told at link time.
if(WIN32 AND QUADRIX_HAS_fstack_protector_strong)
  add_link_options("$<${optimised}:-fstack-protector-strong>")
endif()

# The sanitizers check memory calls themselves and do not mix with the
# fortified ones; a toolchain may define its own level already, hence -U.
if(NOT CMAKE_CXX_FLAGS MATCHES "-fsanitize=")
  add_compile_options("$<${optimised}:-U_FORTIFY_SOURCE>" "$<${optimised}:-D_FORTIFY_SOURCE=2>")
endif()

check_linker_flag(CXX "LINKER:-z,relro,-z,now" QUADRIX_HAS_BIND_NOW)
if(QUADRIX_HAS_BIND_NOW)
  add_link_options("$<${optimised}:LINKER:-z,relro,-z,now>")
endif()

