# Linux on arm64, cross-built with Debian's g++-aarch64-linux-gnu. Test
# programs run on this host through qemu user-mode emulation (qemu-user),
# with the target's libraries from the cross toolchain's root.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(QUADRIX_TARGET_ROOT /usr/aarch64-linux-gnu)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_FIND_ROOT_PATH ${QUADRIX_TARGET_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# A static build (QUADRIX_STATIC) runs with no target root at all, as it
# runs on any arm64 Linux.
if(QUADRIX_STATIC)
  set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64)
else()
  set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L ${QUADRIX_TARGET_ROOT})
endif()

# Google Benchmark for the kernel benchmark: Debian's arm64 package,
# unpacked into the root above by unpack-arm64-benchmark.sh (.ci/steps
# runs it); without it the benchmark alone is left out.
set(quadrix_arm64_benchmark ${QUADRIX_TARGET_ROOT}/lib/aarch64-linux-gnu/cmake/benchmark)
if(EXISTS ${quadrix_arm64_benchmark}/benchmarkConfig.cmake)
  set(benchmark_DIR ${quadrix_arm64_benchmark})
endif()
