#!/bin/sh
# Unpacks Debian's Google Benchmark for arm64 (libbenchmark-dev and its
# library) into the cross toolchain's root, /usr/aarch64-linux-gnu, where
# the arm64 build finds it and qemu-aarch64 -L finds its library. The
# packages are fetched by apt but not installed: installing arm64 packages
# beside the host's would bring Debian's arm64 C library into
# /lib/aarch64-linux-gnu, which the emulated loader of the cross root then
# takes instead of its own, and programs hang after a fork.
set -eu
root=/usr/aarch64-linux-gnu
[ -f "$root/lib/aarch64-linux-gnu/cmake/benchmark/benchmarkConfig.cmake" ] && exit 0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
arch_options="-o APT::Architectures::=$(dpkg --print-architecture) -o APT::Architectures::=arm64"
# shellcheck disable=SC2086
apt-get -q $arch_options update
cd "$work"
# shellcheck disable=SC2086
apt-get -q $arch_options download libbenchmark-dev:arm64 libbenchmark1debian:arm64
for deb in ./*.deb; do
    dpkg-deb -x "$deb" unpacked
done
mkdir -p "$root/lib/aarch64-linux-gnu" "$root/include"
cp -a unpacked/usr/lib/aarch64-linux-gnu/. "$root/lib/aarch64-linux-gnu/"
cp -a unpacked/usr/include/benchmark "$root/include/"
