#!/usr/bin/env bash
# The programs for any Linux: built from the source release with preset
# static (x86_64) or static-arm64 (aarch64), the suite run on them unless
# --nocheck, and installed with the manual pages, README, NEWS and LICENSE
# into OUT_DIR/quadrix-<version>-linux-<ARCH>.tar.gz, a prefix (bin/,
# share/) under one top folder, the same bytes from every build
# (tools/release-lib.sh).
#
#   tools/make-static.sh quadrix-<version>.tar.gz OUT_DIR {x86_64|aarch64} [--nocheck]
#
# Needs cmake, g++, GoogleTest and, for aarch64, the cross compiler and
# qemu-aarch64 (tools/install-deps.sh build gtest dist).
set -euo pipefail

usage="usage: $0 TARBALL OUT_DIR {x86_64|aarch64} [--nocheck]"
tarball=$(realpath "${1:?$usage}")
out=$(mkdir -p "${2:?$usage}" && cd "$2" && pwd)
arch=${3:?$usage}
check=yes
[ "${4:-}" != --nocheck ] || check=
case $arch in
x86_64) preset=static ;;
aarch64) preset=static-arm64 ;;
*) echo "$usage" >&2 && exit 2 ;;
esac
. "$(dirname "$0")/release-lib.sh"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
tar -xzf "$tarball" -C "$scratch"
source_dir=$scratch/$(basename "$tarball" .tar.gz)
version=$(release_version "$source_dir")
epoch=$(release_epoch "$source_dir")
top=quadrix-$version-linux-$arch
log=$out/$top.log

(
    cd "$source_dir"
    export SOURCE_DATE_EPOCH=$epoch
    cmake --preset "$preset" -DQUADRIX_TESTS="${check:+ON}${check:-OFF}"
    cmake --build --preset "$preset"
    [ -z "$check" ] || ctest --preset "$preset"
    cmake --install "build-$preset" --prefix "$scratch/stage/$top" --strip
) >"$log" 2>&1 || { tail -40 "$log" >&2; exit 1; }
grep -E '^[0-9]+% tests passed' "$log" || true
pack_folder "$scratch/stage" "$top" "$epoch" "$out/$top.tar.gz"
echo "$out/$top.tar.gz"
