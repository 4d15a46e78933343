# Linux on another CPU, cross-built with Debian's g++-<CPU>-linux-gnu, for
# a toolchain file that sets CMAKE_SYSTEM_PROCESSOR (s390x, riscv64) and
# includes this one. Test programs run on this host through qemu user-mode
# emulation (qemu-user), with the target's libraries from the cross
# toolchain's root.
set(CMAKE_SYSTEM_NAME Linux)

set(QUADRIX_TARGET_ROOT /usr/${CMAKE_SYSTEM_PROCESSOR}-linux-gnu)
set(CMAKE_CXX_COMPILER ${CMAKE_SYSTEM_PROCESSOR}-linux-gnu-g++)
set(CMAKE_FIND_ROOT_PATH ${QUADRIX_TARGET_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR qemu-${CMAKE_SYSTEM_PROCESSOR} -L ${QUADRIX_TARGET_ROOT})
