#!/usr/bin/env bash
# Builds the Debian package as a distribution's build machine does: the
# source package made from this tree, a fresh Debian 12 root (debootstrap,
# minbase) with only the build dependencies that debian/control declares,
# and dpkg-buildpackage -us -uc there as an ordinary user (the tests run by
# dh_auto_test included). Each --cross ARCH then cross-builds the package
# for ARCH in the same root, the way Debian cross-builds (the
# architecture added to dpkg, crossbuild-essential-ARCH, the C and C++
# libraries of ARCH, profiles cross and nocheck). Then the autopkgtest runs
# on the native package installed in that root, and lintian checks every
# .dsc, .changes and .deb.
#
#   tests/release/build_in_clean_root.sh OUT_DIR [--cross ARCH]...
#
# OUT_DIR receives the source and binary packages. Needs root, debootstrap
# and lintian (tools/install-deps.sh release), and Debian's mirror
# (DEBIAN_MIRROR, by default http://deb.debian.org/debian).
set -euo pipefail

out=$(mkdir -p "${1:?usage: $0 OUT_DIR [--cross ARCH]...}" && cd "$1" && pwd)
shift
cross=()
while [ $# -gt 0 ]; do
    [ "$1" = --cross ] && [ -n "${2:-}" ] || { echo "$0: unknown argument $1" >&2; exit 2; }
    cross+=("$2")
    shift 2
done
source_tree=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=tests/release/clean_root.sh
source "$source_tree/tests/release/clean_root.sh"
rm -f "$out"/quadrix_* "$out"/quadrix-dbgsym_*

step() { echo "== $* ($(date -u +%T))"; }
in_root() { in_clean_root LC_ALL=C.UTF-8 "$@"; }

clean_root_make "$out/debootstrap.log"
root=$clean_root
# The tests need /dev/full, pseudo-terminals and /proc/self.
clean_root_mount proc dev dev/pts

step "source package from the tree"
mkdir -p "$root/build"
(cd "$root/build" && dpkg-source -b "$source_tree" >/dev/null)
dsc=$(cd "$root/build" && ls quadrix_*.dsc)

step "build dependencies as declared, nothing else"
in_root apt-get -q update >/dev/null
in_root env DEBIAN_FRONTEND=noninteractive apt-get -q -y --no-install-recommends \
    install build-essential dpkg-dev >/dev/null
in_root env DEBIAN_FRONTEND=noninteractive apt-get -q -y --no-install-recommends \
    build-dep "/build/$dsc" >/dev/null

# as_builder LOG COMMAND: COMMAND run by sh in /build as user builder,
# its output in OUT_DIR/LOG.
in_root useradd --create-home builder
in_root chown -R builder:builder /build
as_builder() {
    chroot --userspec=builder:builder "$root" env -i PATH=/usr/bin:/bin HOME=/home/builder \
        LC_ALL=C.UTF-8 DEB_BUILD_OPTIONS="${DEB_BUILD_OPTIONS:-parallel=$(nproc)}" \
        sh -c "cd /build && $2" >"$out/$1" 2>&1 || { tail -40 "$out/$1" >&2; exit 1; }
}

step "dpkg-buildpackage -us -uc as an ordinary user"
as_builder build.log "dpkg-source -x $dsc source >/dev/null && cd source && dpkg-buildpackage -us -uc"
grep -E '^[0-9]+% tests passed' "$out/build.log"

# Binary packages only (-B): a source package made again would replace the
# one that the native build's .changes names.
for arch in "${cross[@]}"; do
    step "cross-built for $arch"
    in_root dpkg --add-architecture "$arch"
    in_root apt-get -q update >/dev/null
    # What sbuild adds for a cross build; satisfy, as install does not
    # resolve a virtual package such as libstdc++-dev.
    in_root env DEBIAN_FRONTEND=noninteractive apt-get -q -y --no-install-recommends \
        satisfy "crossbuild-essential-$arch, libc-dev:$arch, libstdc++-dev:$arch" >/dev/null
    in_root env DEBIAN_FRONTEND=noninteractive apt-get -q -y --no-install-recommends \
        -a "$arch" -P cross,nocheck build-dep "/build/$dsc" >/dev/null
    as_builder "build-$arch.log" "rm -rf source-$arch && dpkg-source -x $dsc source-$arch >/dev/null &&
        cd source-$arch && DEB_BUILD_OPTIONS=\"\$DEB_BUILD_OPTIONS nocheck\" \
        dpkg-buildpackage -a $arch --build-profiles=cross,nocheck -B -us -uc"
done

step "autopkgtest of the installed package, in the same root"
in_root env DEBIAN_FRONTEND=noninteractive apt-get -q -y --no-install-recommends install autopkgtest >/dev/null
deb=$(cd "$root/build" && ls quadrix_*_"$(dpkg --print-architecture)".deb)
in_root autopkgtest "/build/$deb" /build/source -- null >"$out/autopkgtest.log" 2>&1 ||
    { cat "$out/autopkgtest.log" >&2; exit 1; }
sed -n '/@@@ summary$/,/^autopkgtest /{/^autopkgtest /!p}' "$out/autopkgtest.log"

cp "$root"/build/quadrix_* "$root"/build/quadrix-dbgsym_* "$out/"
step "lintian on the .dsc, the .changes and the .deb files"
# Every tag fails the run, info and pedantic ones too, but those that
# debian/quadrix.lintian-overrides overrides with its reasons.
lintian --fail-on error,warning,info,pedantic --display-info --pedantic \
    "$out/$dsc" "$out"/quadrix_*.changes "$out"/quadrix_*.deb
echo "clean-root build: $out/$deb"
