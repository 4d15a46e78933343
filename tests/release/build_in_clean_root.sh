#!/usr/bin/env bash
# Builds the Debian package as a distribution's build machine does: the
# source package made from this tree, a fresh Debian 12 root (debootstrap,
# minbase) with only the build dependencies that debian/control declares,
# and dpkg-buildpackage -us -uc there as an ordinary user (the tests run by
# dh_auto_test included). Then the autopkgtest runs on the package
# installed in that root, and lintian checks the .dsc, .changes and .deb.
#
#   tests/release/build_in_clean_root.sh OUT_DIR [MIRROR]
#
# OUT_DIR receives the source and binary packages. Needs root, debootstrap
# and lintian (tools/install-deps.sh release), and the mirror (by default
# http://deb.debian.org/debian).
set -euo pipefail

out=$(mkdir -p "${1:?usage: $0 OUT_DIR [MIRROR]}" && cd "$1" && pwd)
mirror=${2:-http://deb.debian.org/debian}
source_tree=$(cd "$(dirname "$0")/../.." && pwd)
[ "$(id -u)" = 0 ] || { echo "$0: needs root (debootstrap, chroot)" >&2; exit 1; }
rm -f "$out"/quadrix_* "$out"/quadrix-dbgsym_*

root=$(mktemp -d /var/tmp/quadrix-root.XXXXXX)
chmod 755 "$root" # apt downloads as its own user, _apt
mounted=()
cleanup() {
    local i
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount -l "${mounted[i]}" || true; done
    rm -rf --one-file-system "$root"
}
trap cleanup EXIT
step() { echo "== $* ($(date -u +%T))"; }
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LC_ALL=C.UTF-8 "$@"; }

step "debootstrap bookworm, minbase"
debootstrap --variant=minbase bookworm "$root" "$mirror" >"$out/debootstrap.log" 2>&1 ||
    { tail -20 "$out/debootstrap.log" >&2; exit 1; }
# The tests need /dev/full, pseudo-terminals and /proc/self.
for fs in proc dev dev/pts; do
    mkdir -p "$root/$fs"
    if [ "$fs" = proc ]; then mount -t proc proc "$root/proc"; else mount --bind "/$fs" "$root/$fs"; fi
    mounted+=("$root/$fs")
done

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

step "dpkg-buildpackage -us -uc as an ordinary user"
in_root useradd --create-home builder
in_root chown -R builder:builder /build
chroot --userspec=builder:builder "$root" env -i PATH=/usr/bin:/bin HOME=/home/builder \
    LC_ALL=C.UTF-8 DEB_BUILD_OPTIONS="${DEB_BUILD_OPTIONS:-parallel=$(nproc)}" \
    sh -c "cd /build && dpkg-source -x $dsc source >/dev/null && cd source && dpkg-buildpackage -us -uc" \
    >"$out/build.log" 2>&1 || { tail -40 "$out/build.log" >&2; exit 1; }
grep -E '^[0-9]+% tests passed' "$out/build.log"

step "autopkgtest of the installed package, in the same root"
in_root env DEBIAN_FRONTEND=noninteractive apt-get -q -y --no-install-recommends install autopkgtest >/dev/null
deb=$(cd "$root/build" && ls quadrix_*_*.deb)
in_root autopkgtest "/build/$deb" /build/source -- null >"$out/autopkgtest.log" 2>&1 ||
    { cat "$out/autopkgtest.log" >&2; exit 1; }
sed -n '/@@@ summary$/,/^autopkgtest /{/^autopkgtest /!p}' "$out/autopkgtest.log"

cp "$root"/build/quadrix_* "$root"/build/quadrix-dbgsym_* "$out/"
step "lintian on the .dsc, the .changes and the .deb"
# Every tag fails the run, info and pedantic ones too, but those that
# debian/quadrix.lintian-overrides overrides with its reasons.
lintian --fail-on error,warning,info,pedantic --display-info --pedantic \
    "$out/$dsc" "$out"/quadrix_*.changes "$out/$deb"
echo "clean-root build: $out/$deb"
