#!/usr/bin/env bash
# The RPM packages: rpmbuild -ba on the source release and its spec
# (packaging/rpm/quadrix.spec), in a _topdir of its own; the source RPM and
# the binary RPM go to OUT_DIR, with rpmbuild.log. %check runs the suite
# unless --nocheck is given (then no test is built either).
#
#   tools/make-rpm.sh quadrix-<version>.tar.gz OUT_DIR [--nocheck]
#
# Needs rpm (tools/install-deps.sh rpm) and what the spec's BuildRequires
# name (tools/install-deps.sh build gtest): Debian's rpm keeps no record of
# installed packages to check those against, hence --nodeps.
set -euo pipefail

usage="usage: $0 TARBALL OUT_DIR [--nocheck]"
tarball=$(realpath "${1:?$usage}")
out=$(mkdir -p "${2:?$usage}" && cd "$2" && pwd)
check=()
[ "${3:-}" != --nocheck ] || check=(--nocheck --without check)
. "$(dirname "$0")/release-lib.sh"

# The source package's header holds the spec as rpmbuild expanded it, with
# the paths of the build in it: every build runs in this one folder, as a
# distribution's builds run in one build root.
scratch=/var/tmp/quadrix-rpmbuild
mkdir -m 755 "$scratch" || { echo "$0: $scratch is in use by another build, or left by one" >&2; exit 1; }
trap 'rm -rf "$scratch"' EXIT
top=$(basename "$tarball" .tar.gz)
tar -xzf "$tarball" -C "$scratch" "$top/CMakeLists.txt" "$top/debian/changelog"
epoch=$(release_epoch "$scratch/$top")
# rpmbuild -ta would take the tarball from where it lies, and write that
# folder into the source RPM's header: the tarball and its spec go into the
# build's own folders instead, and rpmbuild -ba builds from there.
mkdir -p "$scratch/rpmbuild/SOURCES" "$scratch/rpmbuild/SPECS"
cp "$tarball" "$scratch/rpmbuild/SOURCES/"
tar -xzf "$tarball" -O "$top/packaging/rpm/quadrix.spec" >"$scratch/rpmbuild/SPECS/quadrix.spec"

# What a distribution's rpm configuration gives, and Debian's does not:
# the build time, host and every file's time fixed by the release's date,
# and the source package's files owned by root whoever builds it, so that
# two builds give the same packages; the licence in
# /usr/share/licenses/quadrix; a packager; manual pages gzipped
# (brp-compress is a bash script that Debian runs with dash); programs
# stripped (Debian's brp-strip leaves the symbol table, and Fedora's
# find-debuginfo, which would strip them into a -debuginfo package, is
# not configured there).
SOURCE_DATE_EPOCH=$epoch rpmbuild -ba "${check[@]}" --nodeps \
    --define "_topdir $scratch/rpmbuild" \
    --define "use_source_date_epoch_as_buildtime 1" \
    --define "clamp_mtime_to_source_date_epoch 1" \
    --define "_buildhost reproducible" \
    --define "_srcdefattr (644,root,root)" \
    --define "_docdir_fmt %%{NAME}" \
    --define "packager QUADRIX authors <quadrix@quadrix.example.org>" \
    --define "__brp_compress bash %{_rpmconfigdir}/brp-compress %{_prefix}" \
    --define '__brp_strip find "$RPM_BUILD_ROOT%{_bindir}" -type f -exec strip {} +' \
    "$scratch/rpmbuild/SPECS/quadrix.spec" >"$out/rpmbuild.log" 2>&1 || { tail -40 "$out/rpmbuild.log" >&2; exit 1; }
grep -E '^[0-9]+% tests passed' "$out/rpmbuild.log" || true
find "$scratch/rpmbuild/SRPMS" "$scratch/rpmbuild/RPMS" -name '*.rpm' -exec cp {} "$out/" \; -exec basename {} \;
