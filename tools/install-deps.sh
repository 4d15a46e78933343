#!/bin/sh
# Installs with apt-get what building and checking QUADRIX needs and is
# missing; the README's commands, .ci/run and a user all call it.
#
#   tools/install-deps.sh [-n] SET...
#
#   build    cmake, g++ and make: the programs (preset default)
#   gtest    GoogleTest (libgtest-dev): the tests of preset default
#   package  dpkg-dev and file: the checks of the install tree and of the
#            Debian package (tests/install/check_install.sh)
#   lint     groff-base, man-db and lintian: the checks of the install
#            tree's manual page and of the package (lintian alone pulls
#            in some 150 packages, which a packager need not have)
#   release  debootstrap, build-essential, debhelper, fakeroot, faketime,
#            lintian and diffoscope: the Debian package built in a clean
#            root, and the reproducibility check (with the windows set for
#            its ZIP), whose dpkg-buildpackage wants build-essential itself
#            installed, not only a compiler
#   dist     git, rpm, rpmlint, cpio, g++-aarch64-linux-gnu, qemu-user
#            and GoogleTest's sources: the source tarball, the static
#            programs (presets static and static-arm64), the RPMs and their
#            checks (tools/make-release.sh, tests/release/check_release.sh)
#   robust   clang-14 with libFuzzer and llvm-symbolizer, g++-12-multilib,
#            GoogleTest's sources and valgrind: presets asan, m32 and fuzz,
#            memcheck, the instruction counts
#   windows  mingw-w64 (posix threads), wine, GoogleTest's sources, unzip,
#            fakeroot, wixl and msitools: preset windows, its ZIP and its
#            installer
#   mounts   bindfs: the FUSE mirror among the same-file tests (as root;
#            without it that test skips, saying so)
#   cross    g++-aarch64-linux-gnu, g++-s390x-linux-gnu,
#            g++-riscv64-linux-gnu, qemu-user and GoogleTest's sources:
#            presets arm64, s390x, riscv64, noavx2 and qemu64
#   analysis clang-format-14, clang-tidy-14 and cppcheck: tools/analyse.sh
#            (with the sets build, gtest and windows, whose presets it
#            configures); similarity-tester: sim_c++, which HACKING.md's
#            commit conventions use to find code written twice
#   ci       debootstrap: .ci/run, which runs the rest in a root it makes
#   bench    hyperfine, gnuplot, jq, time, openssl, Google Benchmark and
#            valgrind: the scripts and the kernel benchmark in bench/
#   coverage gcovr: the report of preset coverage (with the sets build and
#            gtest)
#
# A package is installed only when what it provides is missing (a command,
# a header, a file), so a tool installed another way is used as it is.
# Not as root, apt-get runs through sudo. -n prints the command that would
# run, or "nothing to install" when nothing is missing, and runs nothing.
# Without apt-get, the script names what is missing (as Debian's packages)
# and fails.
set -eu

usage() {
    echo "usage: $0 [-n] {build|gtest|package|lint|release|dist|robust|windows|mounts|cross|analysis|ci|bench|coverage}..." >&2
    exit 2
}

missing=
# need PACKAGE TEST [ARG...]: PACKAGE is missing unless TEST ARG... succeeds.
need() {
    package=$1
    shift
    "$@" >/dev/null 2>&1 && return 0
    case " $missing " in
    *" $package "*) ;;
    *) missing="$missing $package" ;;
    esac
}
has_commands() {
    for name in "$@"; do command -v "$name" || return 1; done
}
has_file() {
    # The pattern is expanded here, unquoted, on purpose.
    for path in $1; do [ -e "$path" ] && return 0; done
    return 1
}
has_package() {
    dpkg-query -W -f '${Status}' "$1" | grep -q 'install ok installed'
}

print_only=0
[ $# -gt 0 ] || usage
for set in "$@"; do
    case $set in
    -n) print_only=1 ;;
    build)
        need cmake has_commands cmake
        need g++ has_commands g++
        need make has_commands make
        ;;
    gtest)
        need libgtest-dev has_file /usr/include/gtest/gtest.h
        ;;
    package)
        need dpkg-dev has_commands dpkg-shlibdeps
        need file has_commands file
        ;;
    lint)
        need groff-base has_commands groff
        need man-db has_commands man
        need lintian has_commands lintian
        ;;
    release)
        need debootstrap has_commands debootstrap
        need build-essential has_package build-essential
        need debhelper has_commands dh
        need dpkg-dev has_commands dpkg-buildpackage
        need fakeroot has_commands fakeroot
        need faketime has_commands faketime
        need lintian has_commands lintian
        need diffoscope-minimal has_commands diffoscope
        ;;
    dist)
        need git has_commands git
        need rpm has_commands rpmbuild rpm2cpio
        need rpmlint has_commands rpmlint
        need cpio has_commands cpio
        need g++-aarch64-linux-gnu has_commands aarch64-linux-gnu-g++
        need qemu-user has_commands qemu-aarch64
        need googletest has_file /usr/src/googletest/CMakeLists.txt
        ;;
    robust)
        need clang-14 has_commands clang++-14
        need libclang-rt-14-dev has_file "/usr/lib/llvm-14/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a"
        # llvm-symbolizer names the functions in the fuzz targets' reports.
        need llvm-14 has_commands llvm-symbolizer-14
        # g++-12-multilib rather than g++-multilib: the latter's
        # gcc-multilib conflicts with every cross compiler (the arm64 one);
        # the kernel headers' asm/ folder it would link into /usr/include
        # is on the m32 preset's include path instead.
        need g++-12-multilib has_package g++-12-multilib
        need googletest has_file /usr/src/googletest/CMakeLists.txt
        need valgrind has_commands valgrind
        ;;
    windows)
        need g++-mingw-w64-x86-64-posix has_commands x86_64-w64-mingw32-g++-posix
        need wine has_commands wine
        need wine64 has_commands wine
        need googletest has_file /usr/src/googletest/CMakeLists.txt
        need unzip has_commands unzip
        need fakeroot has_commands fakeroot
        need wixl has_commands wixl
        need msitools has_commands msibuild msiinfo
        ;;
    mounts)
        need bindfs has_commands bindfs
        ;;
    cross)
        need g++-aarch64-linux-gnu has_commands aarch64-linux-gnu-g++
        need g++-s390x-linux-gnu has_commands s390x-linux-gnu-g++
        need g++-riscv64-linux-gnu has_commands riscv64-linux-gnu-g++
        need qemu-user has_commands qemu-aarch64 qemu-s390x qemu-riscv64 qemu-x86_64
        need googletest has_file /usr/src/googletest/CMakeLists.txt
        ;;
    analysis)
        need clang-format-14 has_commands clang-format-14
        need clang-tidy-14 has_commands clang-tidy-14 run-clang-tidy-14
        need cppcheck has_commands cppcheck
        need similarity-tester has_commands sim_c++
        ;;
    ci)
        need debootstrap has_commands debootstrap
        ;;
    bench)
        need hyperfine has_commands hyperfine
        need gnuplot-nox has_commands gnuplot
        need jq has_commands jq
        need time has_file /usr/bin/time
        need openssl has_commands openssl
        need libbenchmark-dev has_file /usr/include/benchmark/benchmark.h
        need valgrind has_commands valgrind
        ;;
    coverage)
        need gcovr has_commands gcovr
        ;;
    *) usage ;;
    esac
done
if [ -z "$missing" ]; then
    [ "$print_only" = 0 ] || echo "nothing to install"
    exit 0
fi

if ! command -v apt-get >/dev/null 2>&1; then
    echo "$0: missing (as Debian names them):$missing; install them with this system's package manager" >&2
    exit 1
fi
# Nothing installed here may ask a question: there may be no one to answer.
install="apt-get update -q && apt-get install -y -q --no-install-recommends$missing"
as_root=
if [ "$(id -u)" != 0 ]; then
    if ! command -v sudo >/dev/null 2>&1; then
        echo "$0: missing:$missing; installing them needs root, or sudo" >&2
        exit 1
    fi
    as_root=sudo
fi
if [ "$print_only" = 1 ]; then
    echo "${as_root:+$as_root }env DEBIAN_FRONTEND=noninteractive sh -c '$install'"
    exit 0
fi
$as_root env DEBIAN_FRONTEND=noninteractive sh -c "$install"
