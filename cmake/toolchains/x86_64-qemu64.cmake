# x86-64 built by the host's own compiler, with every test program run
# through qemu user-mode emulation of its plain "qemu64" processor: SSE2 and
# SSE3, but no SSSE3, SSE4 or AVX. The run-time choice of kernel meets a
# CPU that has none of the instructions the vector kernels need.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_CROSSCOMPILING_EMULATOR qemu-x86_64 -cpu qemu64)
