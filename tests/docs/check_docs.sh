#!/usr/bin/env bash
# Checks that the README and the manual page tell the same rules as the
# program and its scripts: every option letter the help page lists is in
# the README's usage line and option table and in the manual page's
# synopsis and options; both list the same exit statuses; and the README
# names every package that `tools/install-deps.sh package` installs.
#
#   tests/docs/check_docs.sh SOURCE_DIR PROGRAM...   (PROGRAM: the command
#   that runs quadrix, an emulator's words first where there is one)
set -euo pipefail
source_dir=$1
shift
readme=$source_dir/README.md
manual=$source_dir/man/quadrix.1.in
failures=0

fail() {
    echo "check_docs: $*" >&2
    failures=$((failures + 1))
}

# section NAME: the manual page's lines from ".SH NAME" to the next ".SH".
section() {
    awk -v name="$1" '/^\.SH/ { inside = ($0 == ".SH " name || $0 == ".SH \"" name "\"") ; next } inside' "$manual"
}

# The letters of the help page's option lines (" -e (or E) ..."). The pages
# pause at the end of standard input without waiting; their status is 99.
help_letters() {
    local help status=0
    help=$(LC_ALL=C "$@" -h </dev/null) || status=$?
    [ "$status" = 99 ] || { echo "check_docs: $* -h: status $status" >&2; exit 1; }
    sed -n 's/^ -\([a-z]\).*/\1/p' <<<"$help" | sort -u
}

check_letters() {
    local usage synopsis options letter
    usage=$(grep -m1 '^quadrix \[' "$readme")
    synopsis=$(section SYNOPSIS)
    options=$(section OPTIONS)
    for letter in "$@"; do
        grep -q -- "-$letter" <<<"$usage" || fail "README's usage line lacks -$letter"
        grep -q "^| \`-$letter" "$readme" || fail "README's option table lacks -$letter"
        grep -q -- "\\\\-$letter" <<<"$synopsis" || fail "manual SYNOPSIS lacks -$letter"
        grep -qE "^\.B[IR]? \\\\-$letter" <<<"$options" || fail "manual OPTIONS lacks -$letter"
    done
}

check_statuses() {
    local in_readme in_manual
    in_readme=$(sed -n '/^## Exit statuses/,/^## /s/^| \([0-9][0-9]*\) |.*/\1/p' "$readme" | sort -n)
    in_manual=$(section "EXIT STATUS" | sed -n 's/^\.B \([0-9][0-9]*\)$/\1/p' | sort -n)
    [ -n "$in_readme" ] || fail "README lists no exit status"
    [ "$in_readme" = "$in_manual" ] ||
        fail "exit statuses differ: README $(echo $in_readme), manual $(echo $in_manual)"
}

# The packages of the script's `package` set, as its `need` lines name them.
check_package_set() {
    local package
    for package in $(sed -n '/^    package)/,/;;/s/^ *need \([^ ]*\) .*/\1/p' "$source_dir/tools/install-deps.sh"); do
        grep -q "\`$package\`" "$readme" || fail "README does not name $package, which install-deps.sh package installs"
    done
}

letters=$(help_letters "$@")
[ -n "$letters" ] || { echo "check_docs: no option letters on the help page" >&2; exit 1; }
check_letters $letters
check_statuses
check_package_set
[ "$failures" = 0 ] || exit 1
echo "check_docs: the README and the manual page agree (letters: $(echo $letters))"
