# Linux on s390x (IBM Z), cross-built with Debian's g++-s390x-linux-gnu and
# run under qemu-s390x. The one big-endian target: every word the portable
# kernel and the format load or store meets the other byte order here.
set(CMAKE_SYSTEM_PROCESSOR s390x)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross-linux.cmake)
