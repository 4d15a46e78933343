# Linux on riscv64, cross-built with Debian's g++-riscv64-linux-gnu: a
# little-endian CPU with no kernel of its own, which runs the portable one.
# Test programs run on this host through qemu user-mode emulation
# (qemu-user), with the target's libraries from the cross toolchain's root.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR riscv64)

set(QUADRIX_TARGET_ROOT /usr/riscv64-linux-gnu)
set(QUADRIX_DEBIAN_ARCHITECTURE riscv64)
set(CMAKE_CXX_COMPILER riscv64-linux-gnu-g++)
set(CMAKE_FIND_ROOT_PATH ${QUADRIX_TARGET_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR qemu-riscv64 -L ${QUADRIX_TARGET_ROOT})
