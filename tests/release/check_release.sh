#!/usr/bin/env bash
# Checks the release that tools/make-release.sh made in RELEASE_DIR, as
# the users of each of its files take it:
#
#   * the source tarball holds exactly the files git tracks at HEAD, and
#     unpacked alone (no .git) it builds and passes its tests (preset
#     default);
#   * each static tarball holds the programs, manual pages and documents;
#     its programs have no interpreter and need no shared library, are
#     static PIE with RELRO and immediate binding, and convert a file both
#     ways in an otherwise empty root: the x86_64 ones through chroot, the
#     aarch64 ones under qemu-aarch64 with no target root;
#   * the RPMs are rpmlint clean (packaging/rpm/rpmlint.toml), the binary
#     one holds exactly the expected files, and its programs, taken out
#     with rpm2cpio, convert a file both ways; the source RPM holds the
#     source tarball itself;
#   * SHA256SUMS names every file, and sha256sum -c accepts it.
#
#   tests/release/check_release.sh RELEASE_DIR [--no-build]
#
# --no-build leaves out the build of the source tarball. Needs root (for
# chroot), git, rpm, rpmlint, cpio and qemu-aarch64 (tools/install-deps.sh
# build gtest dist).
set -euo pipefail

release=$(cd "${1:?usage: $0 RELEASE_DIR [--no-build]}" && pwd)
build_source=yes
[ "${2:-}" != --no-build ] || build_source=
source_tree=$(cd "$(dirname "$0")/../.." && pwd)
. "$source_tree/tools/release-lib.sh"
version=$(release_version "$source_tree")
[ "$(id -u)" = 0 ] || { echo "$0: needs root (chroot)" >&2; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

fail() {
    echo "check_release: $*" >&2
    exit 1
}
step() { echo "== $*"; }

# expect_lines WHAT EXPECTED ACTUAL: the two lists of lines must be equal.
expect_lines() {
    [ "$2" = "$3" ] || { diff <(echo "$2") <(echo "$3") >&2 || true; fail "$1 (- expected, + found)"; }
}

# round_trip FOLDER PREFIX LAUNCHER...: in FOLDER, PREFIX/quadrix encodes
# every byte value and PREFIX/quadrix16 decodes it again, and the other
# way round; abc encodes to YWJj. The first run's console is shown
# on standard output.
round_trip() {
    local folder=$1 prefix=$2
    shift 2
    local byte
    for byte in $(seq 0 255) $(seq 255 -3 0); do
        printf "\\$(printf '%03o' "$byte")"
    done >"$folder/bytes.bin"
    printf abc >"$folder/abc.txt"
    (cd "$folder" && "$@" "$prefix/quadrix" -e bytes.bin bytes.b64 </dev/null) ||
        fail "$prefix/quadrix -e: status $?"
    local run
    for run in "quadrix16 -d -q bytes.b64 bytes16.bin" "quadrix16 -e -q bytes.bin bytes16.b64" \
        "quadrix -d -q bytes16.b64 bytes.out" "quadrix -e -q abc.txt abc.b64"; do
        # shellcheck disable=SC2086 # the words of the run, split on purpose
        (cd "$folder" && "$@" "$prefix/"$run </dev/null >/dev/null) || fail "$prefix/$run: status $?"
    done
    cmp -s "$folder/bytes.bin" "$folder/bytes16.bin" || fail "quadrix16 does not decode what quadrix encodes"
    cmp -s "$folder/bytes.bin" "$folder/bytes.out" || fail "quadrix does not decode what quadrix16 encodes"
    [ "$(cat "$folder/abc.b64")" = YWJj ] || fail "abc does not encode to YWJj"
    rm "$folder"/bytes* "$folder"/abc*
}

# A static PIE needs nothing from the system but its kernel: no program
# interpreter, no shared library. (It keeps a dynamic section of its own,
# which holds only the relocations it applies to itself at start.)
check_static_program() {
    local program=$1 machine=$2 header segments dynamic sections
    header=$(readelf -hW "$program")
    segments=$(readelf -lW "$program")
    dynamic=$(readelf -dW "$program")
    sections=$(readelf -SW "$program")
    grep -q "Machine: *$machine" <<<"$header" || fail "$program: not for $machine"
    grep -q 'Type: *DYN' <<<"$header" || fail "$program: not position independent"
    ! grep -q INTERP <<<"$segments" || fail "$program: has a program interpreter"
    ! grep -q NEEDED <<<"$dynamic" || fail "$program: needs shared libraries"
    grep -q GNU_RELRO <<<"$segments" || fail "$program: no RELRO segment"
    grep -q 'FLAGS.*BIND_NOW' <<<"$dynamic" || fail "$program: no immediate binding"
    ! grep -q '\.comment' <<<"$sections" || fail "$program: has a .comment section"
}

step "the source tarball"
tarball=$release/quadrix-$version.tar.gz
listed=$(tar -tzf "$tarball" | grep -v '/$' | sed "s|^quadrix-$version/||" | LC_ALL=C sort)
tracked=$(git -c safe.directory='*' -C "$source_tree" ls-files | LC_ALL=C sort)
expect_lines "$tarball does not hold the tracked files" "$tracked" "$listed"
[ "$(tar -tvzf "$tarball" | awk '{ print $2 }' | sort -u)" = 0/0 ] || fail "$tarball: not owned by root"
if [ -n "$build_source" ]; then
    mkdir "$scratch/source"
    tar -xzf "$tarball" -C "$scratch/source"
    (cd "$scratch/source/quadrix-$version" && [ ! -e .git ] &&
        cmake --preset default >../configure.log 2>&1 &&
        cmake --build --preset default >../build.log 2>&1 &&
        ctest --preset default >../test.log 2>&1) ||
        { tail -30 "$scratch"/source/*.log >&2; fail "the unpacked source tarball does not build or pass its tests"; }
    grep -E '^[0-9]+% tests passed' "$scratch/source/test.log"
    rm -rf "$scratch/source"
fi

for arch in x86_64 aarch64; do
    top=quadrix-$version-linux-$arch
    step "$top.tar.gz"
    tar -xzf "$release/$top.tar.gz" -C "$scratch"
    expect_lines "$top.tar.gz holds other files" "$(printf '%s\n' bin bin/quadrix bin/quadrix16 share \
        share/doc share/doc/quadrix share/doc/quadrix/LICENSE share/doc/quadrix/NEWS \
        share/doc/quadrix/README.md share/man share/man/man1 share/man/man1/quadrix.1 \
        'share/man/man1/quadrix16.1 -> quadrix.1')" \
        "$(tar -tvzf "$release/$top.tar.gz" | awk '{ $1 = $2 = $3 = $4 = $5 = ""; print }' |
            sed "s|^ *$top/||; s|/$||" | grep -v '^$' | LC_ALL=C sort)"
    machine=$([ "$arch" = x86_64 ] && echo 'Advanced Micro Devices X86-64' || echo AArch64)
    root=$scratch/root-$arch
    mkdir "$root"
    for program in quadrix quadrix16; do
        check_static_program "$scratch/$top/bin/$program" "$machine"
        cp "$scratch/$top/bin/$program" "$root/"
    done
    ls -l "$scratch/$top/bin" | awk 'NR > 1 { print "  " $5 " bytes  " $9 }'
    if [ "$arch" = x86_64 ]; then
        echo "  a root holding nothing but the programs, through chroot:"
        round_trip "$root" "" chroot "$root"
    else
        echo "  under qemu-aarch64 with no target root (-L), in a folder holding nothing but the programs:"
        round_trip "$root" . env -u QEMU_LD_PREFIX qemu-aarch64
    fi
    rm -rf "$root" "${scratch:?}/$top"
done

step "the RPMs"
rpm=$release/quadrix-$version-1.x86_64.rpm
srpm=$release/quadrix-$version-1.src.rpm
lint=$(rpmlint -c "$source_tree/packaging/rpm/rpmlint.toml" "$srpm" "$rpm" 2>&1) || true
echo "$lint" | grep -E ': [EW]: |packages and'
grep -q '0 errors, 0 warnings' <<<"$lint" || fail "rpmlint is not clean"
expect_lines "$rpm holds other files" "$(printf '%s\n' /usr/bin/quadrix /usr/bin/quadrix16 \
    /usr/share/doc/quadrix /usr/share/doc/quadrix/NEWS /usr/share/doc/quadrix/README.md \
    /usr/share/licenses/quadrix /usr/share/licenses/quadrix/LICENSE \
    /usr/share/man/man1/quadrix.1.gz /usr/share/man/man1/quadrix16.1.gz)" \
    "$(rpm -qlp "$rpm" | grep -v '^/usr/lib/\.build-id')"
expect_lines "$rpm: documents and licence not marked" "$(printf '%s\n' /usr/share/doc/quadrix/NEWS \
    /usr/share/doc/quadrix/README.md /usr/share/man/man1/quadrix.1.gz /usr/share/man/man1/quadrix16.1.gz)" \
    "$(rpm -qdp "$rpm")"
expect_lines "$rpm: licence not marked" /usr/share/licenses/quadrix/LICENSE "$(rpm -qLp "$rpm")"
[ "$(rpm -qp --qf '%{VERSION} %{LICENSE}' "$rpm")" = "$version MIT" ] || fail "$rpm: not version $version, MIT"
mkdir "$scratch/rpm" "$scratch/srpm" "$scratch/run"
(cd "$scratch/rpm" && rpm2cpio "$rpm" | cpio -idm --quiet)
zcat "$scratch/rpm/usr/share/man/man1/quadrix16.1.gz" | grep -q "^\\.TH QUADRIX 1 .*\"quadrix $version\"" ||
    fail "$rpm: the manual page is not of version $version"
round_trip "$scratch/run" "$scratch/rpm/usr/bin" >/dev/null
(cd "$scratch/srpm" && rpm2cpio "$srpm" | cpio -idm --quiet)
cmp -s "$scratch/srpm/quadrix-$version.tar.gz" "$tarball" || fail "$srpm does not hold $(basename "$tarball")"

step "SHA256SUMS"
expect_lines "SHA256SUMS does not name every file" \
    "$(cd "$release" && find . -maxdepth 1 -type f ! -name SHA256SUMS -printf '%f\n' | LC_ALL=C sort)" \
    "$(awk '{ print $2 }' "$release/SHA256SUMS" | sed 's/^\*//')"
(cd "$release" && sha256sum -c --strict SHA256SUMS)
echo "check_release: all checks passed"
