# x86-64 built by the host's own compiler, with every test program run
# through qemu user-mode emulation of a Westmere processor: SSE4.2 but no
# AVX, so no AVX2. The run-time choice of kernel meets a CPU without AVX2.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_CROSSCOMPILING_EMULATOR qemu-x86_64 -cpu Westmere)
