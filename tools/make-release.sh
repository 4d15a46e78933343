#!/usr/bin/env bash
# The whole release in one folder, with SHA256SUMS over its files:
#
#   quadrix-<version>.tar.gz                  the source (tools/make-dist.sh)
#   quadrix-<version>-linux-x86_64.tar.gz     static programs for any Linux
#   quadrix-<version>-linux-aarch64.tar.gz      (tools/make-static.sh)
#   quadrix-<version>-1.src.rpm, -1.x86_64.rpm  (tools/make-rpm.sh)
#   quadrix_<version>_amd64.deb, _arm64.deb   from DEB_DIR (build-deb)
#   quadrix-<version>-windows-x86_64.zip, .msi  from WINDOWS_DIR (build-windows)
#
#   tools/make-release.sh OUT_DIR [--nocheck] [--debs DEB_DIR] [--windows WINDOWS_DIR]
#
# The static programs and the RPMs are built here from the source tarball,
# their suites run unless --nocheck; the Debian packages and the Windows
# files are taken as tests/release/build_in_clean_root.sh and the windows
# preset (cpack, target msi) left them. The build logs go to OUT_DIR/logs,
# outside SHA256SUMS. tests/release/check_release.sh checks the result.
set -euo pipefail

source_tree=$(cd "$(dirname "$0")/.." && pwd)
. "$source_tree/tools/release-lib.sh"
usage="usage: $0 OUT_DIR [--nocheck] [--debs DEB_DIR] [--windows WINDOWS_DIR]"
out=${1:?$usage}
shift
nocheck=
debs=$source_tree/build-deb
windows=$source_tree/build-windows
while [ $# -gt 0 ]; do
    case $1 in
    --nocheck) nocheck=--nocheck ;;
    --debs) debs=${2:?$usage} && shift ;;
    --windows) windows=${2:?$usage} && shift ;;
    *) echo "$usage" >&2 && exit 2 ;;
    esac
    shift
done
version=$(release_version "$source_tree")

# What is taken from elsewhere must be there before anything is built.
taken=("$debs/quadrix_${version}_amd64.deb" "$debs/quadrix_${version}_arm64.deb"
    "$windows/quadrix-$version-windows-x86_64.zip" "$windows/quadrix-$version-windows-x86_64.msi")
for file in "${taken[@]}"; do
    [ -f "$file" ] || {
        echo "$0: $file is missing: see \"Making a release\" in HACKING.md" >&2
        exit 1
    }
done

rm -rf "$out"
mkdir -p "$out/logs"
out=$(cd "$out" && pwd)
timed() {
    local start=$SECONDS
    "$@"
    echo "make-release: $(basename "$1") took $((SECONDS - start)) s" >&2
}
tarball=$(timed "$source_tree/tools/make-dist.sh" "$out")
timed "$source_tree/tools/make-static.sh" "$tarball" "$out/logs" x86_64 $nocheck
timed "$source_tree/tools/make-static.sh" "$tarball" "$out/logs" aarch64 $nocheck
timed "$source_tree/tools/make-rpm.sh" "$tarball" "$out/logs" $nocheck
mv "$out"/logs/*.tar.gz "$out"/logs/*.rpm "$out/"
cp "${taken[@]}" "$out/"

(cd "$out" && find . -maxdepth 1 -type f ! -name SHA256SUMS -printf '%f\n' | LC_ALL=C sort |
    xargs sha256sum >SHA256SUMS && sha256sum -c --quiet SHA256SUMS)
echo "make-release: $out"
ls -l "$out" | awk 'NR > 1 && $1 !~ /^d/ { print "  " $5 "  " $9 }'
