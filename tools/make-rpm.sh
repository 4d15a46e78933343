#!/usr/bin/env bash
# The RPM packages: rpmbuild -ta on the source release, with its spec
# (packaging/rpm/quadrix.spec), in a scratch _topdir; the source RPM and
# the binary RPMs go to OUT_DIR. %check runs the suite unless --nocheck.
#
#   tools/make-rpm.sh quadrix-<version>.tar.gz OUT_DIR [--nocheck]
#
# Dated by the release (SOURCE_DATE_EPOCH, else the changelog's date): the
# build time, the build host's name and every file's time are fixed, so
# that two builds give the same packages. On Debian, rpm keeps no record
# of installed build dependencies: --nodeps leaves the spec's
# BuildRequires unchecked (they are what tools/install-deps.sh build gtest
# installs). Needs rpm (tools/install-deps.sh rpm).
set -euo pipefail

tarball=$(realpath "${1:?usage: $0 TARBALL OUT_DIR [--nocheck]}")
out=$(mkdir -p "${2:?usage: $0 TARBALL OUT_DIR [--nocheck]}" && cd "$2" && pwd)
check=()
[ "${3:-}" != --nocheck ] || check=(--nocheck)
. "$(dirname "$0")/release-lib.sh"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
top=$(basename "$tarball" .tar.gz)
tar -xzf "$tarball" -C "$scratch" "$top/CMakeLists.txt" "$top/debian/changelog"
epoch=$(release_epoch "$scratch/$top")

SOURCE_DATE_EPOCH=$epoch rpmbuild -ta "${check[@]}" --nodeps \
    --define "_topdir $scratch/rpmbuild" \
    --define "_buildhost reproducible" \
    --define "use_source_date_epoch_as_buildtime 1" \
    --define "clamp_mtime_to_source_date_epoch 1" \
    "$tarball" >"$scratch/rpmbuild.log" 2>&1 || { tail -40 "$scratch/rpmbuild.log" >&2; exit 1; }
grep -E '^[0-9]+% tests passed' "$scratch/rpmbuild.log" || true
find "$scratch/rpmbuild/SRPMS" "$scratch/rpmbuild/RPMS" -name '*.rpm' -exec cp {} "$out/" \; -exec basename {} \;
