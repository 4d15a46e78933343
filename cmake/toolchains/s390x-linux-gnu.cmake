# Linux on s390x (IBM Z), cross-built with Debian's g++-s390x-linux-gnu.
# The one big-endian target: every word the portable kernel and the format
# load or store is checked here in the other byte order. Test programs run
# on this host through qemu user-mode emulation (qemu-user), with the
# target's libraries from the cross toolchain's root.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR s390x)

set(QUADRIX_TARGET_ROOT /usr/s390x-linux-gnu)
set(QUADRIX_DEBIAN_ARCHITECTURE s390x)
set(CMAKE_CXX_COMPILER s390x-linux-gnu-g++)
set(CMAKE_FIND_ROOT_PATH ${QUADRIX_TARGET_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR qemu-s390x -L ${QUADRIX_TARGET_ROOT})
