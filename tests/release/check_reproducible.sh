#!/usr/bin/env bash
# Two builds of one source package, as unlike as two rebuilds can be: in
# folders of different names and depths, one on the real clock and one on
# a clock 400 days ahead (faketime), as root and as user nobody, with other
# umasks, time zones and locales. Both take the
# same SOURCE_DATE_EPOCH, the date of the release's debian/changelog entry,
# as dpkg-buildpackage sets it. Their Debian packages (dpkg-buildpackage
# with nocheck: the tests run in the clean-root build), their Windows
# ZIPs, their source tarballs (tools/make-dist.sh), and the static
# tarballs and RPMs each makes from its own source tarball (with
# --nocheck: tools/make-release.sh runs their tests) must be the same
# bytes; diffoscope shows any difference. The RPMs are built in one fixed
# folder (tools/make-rpm.sh says why), one build after the other.
#
#   tests/release/check_reproducible.sh OUT_DIR
#
# Needs root (to build as another user), debhelper, cmake, mingw-w64,
# faketime, diffoscope, rpm and the arm64 cross compiler
# (tools/install-deps.sh release windows dist).
set -euo pipefail

out=$(mkdir -p "${1:?usage: $0 OUT_DIR}" && cd "$1" && pwd)
source_tree=$(cd "$(dirname "$0")/../.." && pwd)
[ "$(id -u)" = 0 ] || { echo "$0: needs root (one build runs as user nobody)" >&2; exit 1; }
rm -rf "$out/one" "$out/two"

scratch=$(mktemp -d /var/tmp/quadrix-rebuild.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
chmod 755 "$scratch"
(cd "$scratch" && dpkg-source -b "$source_tree" >/dev/null)
dsc=$(cd "$scratch" && ls quadrix_*.dsc)
epoch=$(cd "$source_tree" && dpkg-parsechangelog -STimestamp)

# build NAME FOLDER USER UMASK TZ LOCALE DAYS: the packages of one build,
# made on a clock DAYS days ahead, copied to OUT_DIR/NAME.
build() {
    local name=$1 folder=$scratch/$2 user=$3 mask=$4 zone=$5 locale=$6 days=$7
    mkdir -p "$folder" && chown "$user" "$folder"
    echo "== build $name: $folder as $user, umask $mask, TZ=$zone, LC_ALL=$locale, clock +$days days"
    runuser -u "$user" -- env -i PATH=/usr/bin:/bin HOME="$folder" TZ="$zone" LC_ALL="$locale" \
        SOURCE_DATE_EPOCH="$epoch" DEB_BUILD_OPTIONS="nocheck parallel=$(nproc)" \
        DEB_BUILD_PROFILES=nocheck faketime -f "+${days}d" sh -euc '
        umask "$1"
        cd "$2"
        dpkg-source -x "$3/$4" quadrix >/dev/null
        cd quadrix
        dpkg-buildpackage -us -uc -b >../package.log 2>&1 || { tail -30 ../package.log >&2; exit 1; }
        cmake -S . -B build-windows-zip --toolchain cmake/toolchains/mingw-w64-x86_64.cmake \
            -DCMAKE_BUILD_TYPE=Release -DQUADRIX_TESTS=OFF >../zip.log 2>&1
        cmake --build build-windows-zip --parallel "$(nproc)" >>../zip.log 2>&1
        (cd build-windows-zip && fakeroot cpack -G ZIP >>../../zip.log 2>&1)
        mkdir ../release
        tarball=$("$5/tools/make-dist.sh" ../release)
        for arch in x86_64 aarch64; do
            "$5/tools/make-static.sh" "$tarball" ../release "$arch" --nocheck >/dev/null
        done
        "$5/tools/make-rpm.sh" "$tarball" ../release --nocheck >/dev/null
    ' sh "$mask" "$folder" "$scratch" "$dsc" "$source_tree"
    mkdir -p "$out/$name"
    cp "$folder"/*.deb "$folder"/quadrix/build-windows-zip/quadrix-*-windows-x86_64.zip \
        "$folder"/release/*.tar.gz "$folder"/release/*.rpm "$out/$name/"
}
build one a root 022 UTC C.UTF-8 0
build two second/folder/of/another/depth nobody 002 Asia/Kolkata C 400

status=0
for file in "$out"/one/*; do
    other="$out/two/$(basename "$file")"
    if cmp -s "$file" "$other"; then
        echo "same bytes: $(basename "$file") $(sha256sum <"$file" | cut -c1-16)"
    else
        echo "DIFFERENT: $(basename "$file")" >&2
        diffoscope --text - "$file" "$other" >&2 || true
        status=1
    fi
done
[ "$(ls "$out/one")" = "$(ls "$out/two")" ] || { echo "the builds made different files" >&2; status=1; }
exit $status
