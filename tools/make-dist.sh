#!/usr/bin/env bash
# The source release: OUT_DIR/quadrix-<version>.tar.gz, the files that git
# tracks at the commit checked out (HEAD) and nothing else, under
# quadrix-<version>/, made the same bytes by every run (tools/release-lib.sh).
# Every other part of the release is built from it.
#
#   tools/make-dist.sh OUT_DIR
#
# Needs git and a checkout: the unpacked tarball has no .git, and so no
# list of what is tracked, and cannot make itself again. Uncommitted
# changes are left out, with a warning.
set -euo pipefail

source_tree=$(cd "$(dirname "$0")/.." && pwd)
. "$source_tree/tools/release-lib.sh"
out=$(mkdir -p "${1:?usage: $0 OUT_DIR}" && cd "$1" && pwd)
# The checkout may belong to another user than the one who makes the
# release (the reproducibility check makes it as nobody): git reads it only.
git=(git -c safe.directory='*' -C "$source_tree")
"${git[@]}" rev-parse --git-dir >/dev/null 2>&1 ||
    { echo "$0: $source_tree is no git checkout: the tracked files are unknown" >&2; exit 1; }
if [ -n "$("${git[@]}" status --porcelain --untracked-files=no)" ]; then
    echo "$0: warning: uncommitted changes are not in the tarball (it holds HEAD)" >&2
fi

version=$(release_version "$source_tree")
top=quadrix-$version
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/$top"
"${git[@]}" archive --format=tar HEAD | tar -x -C "$scratch/$top"
pack_folder "$scratch" "$top" "$(release_epoch "$scratch/$top")" "$out/$top.tar.gz"
echo "$out/$top.tar.gz"
