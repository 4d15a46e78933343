# Linux on riscv64, cross-built with Debian's g++-riscv64-linux-gnu and run
# under qemu-riscv64: a little-endian CPU with no kernel of its own, which
# runs the portable one.
set(CMAKE_SYSTEM_PROCESSOR riscv64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross-linux.cmake)
