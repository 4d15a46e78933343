#!/usr/bin/env bash
# Checks what a user gets: `cmake --install` of a built tree into a scratch
# prefix and, with --deb, the Debian package that dpkg-buildpackage made
# (debian/), unpacked into a scratch root. In both the file list must be
# exactly the expected one, the manual page must render without warnings,
# and the installed programs must convert a file both ways.
#
#   tests/install/check_install.sh BUILD_DIR [--deb PACKAGE.deb [--system-install]]
#
# For a build for another target (arm64), PACKAGE.deb is the package of
# that architecture, and its programs run through the build's emulator.
#
# --system-install also installs the package with apt-get, runs the
# programs from the PATH and removes the package again (root only).
# The package steps need dpkg-dev; the manual page checks use groff, man
# and lintian where they are installed.
set -euo pipefail

build=$(cd "${1:?usage: $0 BUILD_DIR [--deb PACKAGE.deb [--system-install]]}" && pwd)
deb=
system_install=
shift
while [ $# -gt 0 ]; do
    case $1 in
    --deb) deb=$(realpath "${2:?--deb needs a package}") && shift ;;
    --system-install) system_install=yes ;;
    *) echo "$0: unknown argument $1" >&2 && exit 2 ;;
    esac
    shift
done
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

fail() {
    echo "check_install: $*" >&2
    exit 1
}
step() { echo "== $*"; }

# The version the build was configured with, from the project itself.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || fail "no project version in $build/CMakeCache.txt"

# A build for another architecture runs its programs here through the
# emulator its toolchain names (cmake/Install.cmake writes it down).
IFS=';' read -r -a launcher <"$build/launcher.txt" || true

# Lists every file and link under a root as "path" or "path -> target".
list_tree() {
    (cd "$1" && find . ! -type d | sort | while read -r path; do
        if [ -L "$path" ]; then
            echo "${path#./} -> $(readlink "$path")"
        else
            echo "${path#./}"
        fi
    done)
}

expect_tree() {
    local root=$1
    shift
    local expected actual
    expected=$(printf '%s\n' "$@" | sort)
    actual=$(list_tree "$root")
    if [ "$expected" != "$actual" ]; then
        diff <(echo "$expected") <(echo "$actual") >&2 || true
        fail "unexpected files under $root (- expected, + found)"
    fi
}

# Runs both programs from a bin folder: a file of every byte value encoded
# by one and decoded by the other, both ways round, and one known encoding.
check_programs() {
    local bin=$1 work="$scratch/run"
    rm -rf "$work" && mkdir "$work"
    local byte
    for byte in $(seq 0 255) $(seq 255 -3 0); do
        printf "\\$(printf '%03o' "$byte")"
    done >"$work/bytes.bin"
    printf 'abc' >"$work/abc.txt"
    run() { (cd "$work" && "${launcher[@]}" "$bin/$1" "${@:2}" </dev/null >/dev/null) || fail "$bin/$*: status $?"; }
    run quadrix -e -q bytes.bin bytes.b64
    run quadrix16 -d -q bytes.b64 bytes16.bin
    cmp -s "$work/bytes.bin" "$work/bytes16.bin" || fail "$bin: quadrix16 does not decode what quadrix encodes"
    run quadrix16 -e -q bytes.bin bytes16.b64
    run quadrix -q bytes16.b64 bytes.out
    cmp -s "$work/bytes.bin" "$work/bytes.out" || fail "$bin: quadrix does not decode what quadrix16 encodes"
    [ "$(head -1 "$work/bytes.b64" | tr -d '\n' | wc -c)" = 60 ] || fail "$bin: lines are not 60 characters"
    run quadrix -eq abc.txt abc.b64
    [ "$(cat "$work/abc.b64")" = YWJj ] || fail "$bin: abc does not encode to YWJj"
    local banner
    banner=$("${launcher[@]}" "$bin/quadrix" -q -h </dev/null | head -1) || true
    [ "$banner" = "QUADRIX $version  MIME base 64 file converter  (c) 2026 the QUADRIX authors" ] ||
        fail "$bin: banner $banner"
}

# The tests' build of the two programs takes its kernel from QUADRIX_KERNEL;
# what is installed is never that build and reads no environment.
check_not_test_build() {
    local program
    for program in "$@"; do
        ! grep -qa QUADRIX_KERNEL "$program" || fail "$program: the tests' build (it reads QUADRIX_KERNEL)"
    done
}

# The page must carry the project version and render without a warning.
check_manual() {
    local page=$1 text
    text=$(zcat -f "$page")
    grep -q "^\\.TH QUADRIX 1 .*\"quadrix $version\"" <<<"$text" || fail "$page: not version $version"
    if command -v groff >/dev/null; then
        local warnings
        warnings=$(groff -ww -man -z <<<"$text" 2>&1)
        [ -z "$warnings" ] || fail "$page: groff: $warnings"
    fi
    if command -v man >/dev/null; then
        local warnings
        warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
        [ -z "$warnings" ] || fail "$page: man: $warnings"
        LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$page" 2>/dev/null | grep -q 'quadrix, quadrix16 - convert' ||
            fail "$page: man -l does not show the page"
    fi
}

# Hardened programs: position independent, full RELRO with immediate
# binding, stack protector in use, and no .comment section. (Fortification
# leaves no mark to look for when every checked call's sizes are settled at
# compile time, as they are here.) An optimised build's, and the package's.
build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt")
hardened=$(sed -n 's/^QUADRIX_HARDENING:[A-Z]*=//p' "$build/CMakeCache.txt")
check_hardening() {
    command -v readelf >/dev/null || fail "readelf missing (package binutils)"
    local program
    for program in "$@"; do
        # Whole outputs first: grep -q would end readelf early, and pipefail
        # would count that as a failure.
        local header segments dynamic symbols sections
        header=$(readelf -hW "$program")
        segments=$(readelf -lW "$program")
        dynamic=$(readelf -dW "$program")
        symbols=$(readelf -sW --dyn-syms "$program")
        sections=$(readelf -SW "$program")
        grep -q 'Type: *DYN' <<<"$header" || fail "$program: not position independent"
        grep -q GNU_RELRO <<<"$segments" || fail "$program: no RELRO segment"
        grep -q 'FLAGS.*BIND_NOW\|FLAGS_1.*NOW' <<<"$dynamic" || fail "$program: no immediate binding"
        grep -q __stack_chk_fail <<<"$symbols" || fail "$program: no stack protector"
        ! grep -q '\.comment' <<<"$sections" || fail "$program: has a .comment section"
    done
}

# Every file the installed README links to must be installed beside it:
# the documents and the plot of the source tree are not.
check_links() {
    local readme=$1 target
    for target in $(grep -o '](\([^)#][^)]*\))' "$readme" | sed 's/^](\(.*\))$/\1/; s/#.*//'); do
        case $target in http://* | https://* | mailto:*) continue ;; esac
        [ -e "$(dirname "$readme")/$target" ] || fail "$readme links to $target, which is not installed"
    done
}

step "cmake --install into a scratch prefix"
prefix="$scratch/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
expect_tree "$prefix" \
    bin/quadrix bin/quadrix16 \
    share/man/man1/quadrix.1 "share/man/man1/quadrix16.1 -> quadrix.1" \
    share/doc/quadrix/README.md share/doc/quadrix/LICENSE share/doc/quadrix/NEWS
check_manual "$prefix/share/man/man1/quadrix.1"
check_links "$prefix/share/doc/quadrix/README.md"
check_programs "$prefix/bin"
check_not_test_build "$prefix/bin/quadrix" "$prefix/bin/quadrix16"
case "$build_type/$hardened" in
Release/ON | RelWithDebInfo/ON | None/ON) check_hardening "$prefix/bin/quadrix" "$prefix/bin/quadrix16" ;;
esac

# The install's manifest lists where its files went, and the last one into
# a real place is kept for the uninstall target, which removes them all.
manifest="$build/install_manifest.txt"
check_listed() {
    [ "$(sort "$1")" = "$(find "$2" ! -type d | sort)" ] || fail "$(basename "$1") does not list the files under $2"
}
step "the install manifest, and the uninstall target"
check_listed "$manifest" "$prefix"
check_listed "$build/installed_files.txt" "$prefix"
cmake --build "$build" --target uninstall >/dev/null
expect_tree "$prefix"
[ ! -e "$prefix/share/doc/quadrix" ] || fail "uninstall left share/doc/quadrix"

[ -n "$deb" ] || {
    [ -z "$system_install" ] || fail "--system-install needs --deb"
    echo "check_install: all checks passed"
    exit 0
}

step "the package's fields"
field() { dpkg-deb -f "$deb" "$1"; }
arch=$(field Architecture)
[ "$(field Package)" = quadrix ] || fail "package name $(field Package)"
[ "$(field Version)" = "$version" ] || fail "package version $(field Version)"
# The host's architecture, unless the build is for another target: then
# its programs, which run here through the emulator only, say it is right.
[ ${#launcher[@]} -gt 0 ] || [ "$arch" = "$(dpkg --print-architecture)" ] ||
    fail "package architecture $arch"
[ -n "$(field Maintainer)" ] || fail "no maintainer"
grep -q '^libc6 ' <<<"$(field Depends)" || fail "dependencies not computed: $(field Depends)"
[ "$(field Description | wc -l)" -gt 3 ] || fail "no long description"

step "dpkg -c and dpkg -x into a scratch root"
listed=$(dpkg -c "$deb" | awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' | sort)
[ "$listed" = "$(printf '%s\n' usr/bin/quadrix usr/bin/quadrix16 usr/share/doc/quadrix/README.md.gz \
    usr/share/doc/quadrix/NEWS.gz \
    usr/share/doc/quadrix/changelog.gz usr/share/doc/quadrix/copyright usr/share/man/man1/quadrix.1.gz \
    usr/share/man/man1/quadrix16.1.gz usr/share/lintian/overrides/quadrix | sort)" ] ||
    fail "dpkg -c lists: $listed"
[ "$(dpkg -c "$deb" | awk '{ print $2 }' | sort -u)" = root/root ] || fail "files not owned by root"
root="$scratch/root"
dpkg -x "$deb" "$root"
expect_tree "$root" \
    usr/bin/quadrix usr/bin/quadrix16 \
    usr/share/man/man1/quadrix.1.gz "usr/share/man/man1/quadrix16.1.gz -> quadrix.1.gz" \
    usr/share/doc/quadrix/README.md.gz usr/share/doc/quadrix/NEWS.gz usr/share/doc/quadrix/copyright \
    usr/share/doc/quadrix/changelog.gz usr/share/lintian/overrides/quadrix
gzip -t "$root/usr/share/man/man1/quadrix.1.gz" "$root/usr/share/doc/quadrix/changelog.gz" \
    "$root/usr/share/doc/quadrix/README.md.gz"
zcat "$root/usr/share/doc/quadrix/changelog.gz" | sed -n 1p | grep -q "^quadrix ($version) " ||
    fail "changelog.gz is not of version $version"
grep -q '^License: Expat' "$root/usr/share/doc/quadrix/copyright" &&
    grep -qF "$(grep '^Permission' "$(dirname "$0")/../../LICENSE")" \
        "$root/usr/share/doc/quadrix/copyright" || fail "copyright does not hold the licence"
check_manual "$root/usr/share/man/man1/quadrix.1.gz"
check_programs "$root/usr/bin"
check_not_test_build "$root/usr/bin/quadrix" "$root/usr/bin/quadrix16"
check_hardening "$root/usr/bin/quadrix" "$root/usr/bin/quadrix16"

if command -v lintian >/dev/null; then
    step "lintian, manual page checks"
    hints=$(lintian --check-part documentation/manual --info --pedantic "$deb" 2>/dev/null)
    [ -z "$hints" ] || fail "lintian: $hints"
fi

if [ -n "$system_install" ]; then
    step "apt-get install of the package, and removal"
    [ "$(id -u)" = 0 ] || fail "--system-install needs root"
    [ "$arch" = "$(dpkg --print-architecture)" ] || fail "--system-install: a package for $arch"
    dpkg -s quadrix >/dev/null 2>&1 && fail "quadrix is installed already; not touching it"
    apt=(apt-get -q -y -o DPkg::Lock::Timeout=300)
    DEBIAN_FRONTEND=noninteractive "${apt[@]}" install "$deb" >/dev/null
    trap 'DEBIAN_FRONTEND=noninteractive "${apt[@]}" purge quadrix >/dev/null; rm -rf "$scratch"' EXIT
    check_programs "$(dirname "$(command -v quadrix)")"
    [ "$(command -v quadrix16)" = /usr/bin/quadrix16 ] || fail "quadrix16 is not /usr/bin/quadrix16"
    # Some minimal images keep dpkg from unpacking manual pages at all.
    if command -v man >/dev/null && [ -e /usr/share/man/man1/quadrix.1.gz ]; then
        man -w quadrix16 >/dev/null || fail "man does not find quadrix16"
    fi
fi

echo "check_install: all checks passed"
