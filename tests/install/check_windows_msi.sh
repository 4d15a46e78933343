#!/usr/bin/env bash
# Makes the Windows installer of a Windows build (preset windows) and checks
# it under wine, in a wine prefix of its own made for the check: installed
# with msiexec, the folder holds both programs and both documents and is on
# the system PATH; a new process in another folder runs the programs by
# name; uninstalled, nothing of it is left (folder, PATH entry, the entry
# in the list of installed programs).
# Usage: tests/install/check_windows_msi.sh BUILD_DIR   (e.g. build-windows)
set -euo pipefail
build=$(cd "$1" && pwd)
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
run=("$source_dir/cmake/toolchains/wine-run.sh" "$work/wine")
export WINEPREFIX="$work/wine/prefix" LANG=C.UTF-8 LC_ALL=C.UTF-8 HOME="${HOME:-$work}"
# The prefix's wine server goes with the prefix.
trap 'wineserver -k >/dev/null 2>&1 || true; rm -rf "$work"' EXIT

fail() {
    echo "check_windows_msi: $*" >&2
    exit 1
}

cmake --build "$build" --target msi >/dev/null
msi=$(ls "$build"/quadrix-*-windows-x86_64.msi)
msi_name=$(basename "$msi")
cp "$msi" "$work/"

system_path() {
    "${run[@]}" reg query 'HKLM\System\CurrentControlSet\Control\Session Manager\Environment' /v PATH </dev/null |
        tr -d '\r' | sed -n 's/^ *PATH *REG_[A-Z_]*SZ *//p'
}
# The entry of the list of installed programs, for the product's code.
product_code=$(msiinfo export "$msi" Property | tr -d '\r' | sed -n 's/^ProductCode\t//p')
uninstall_key="HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$product_code"
listed() { "${run[@]}" reg query "$uninstall_key" </dev/null >/dev/null 2>&1; }
folder="$WINEPREFIX/drive_c/Program Files/QUADRIX"

path_before=$(system_path)
[ -n "$path_before" ] || fail "no system PATH in the new prefix"
(cd "$work" && "${run[@]}" msiexec /i "$msi_name" /qn </dev/null) || fail "msiexec /i: status $?"

found=$(cd "$folder" && find . -mindepth 1 -printf '%P\n' | sort)
expected=$(printf '%s\n' LICENSE.txt README.txt quadrix.exe quadrix16.exe)
[ "$found" = "$expected" ] || fail "installed folder holds: $found"
[ "$(system_path)" = "C:\\Program Files\\QUADRIX\\;$path_before" ] || fail "PATH after install: $(system_path)"
listed || fail "not in the list of installed programs: $uninstall_key"

# A folder of its own, away from the programs: they are found only through
# the PATH the installer set, which a process started now gets.
mkdir "$work/elsewhere"
head -c 10000 /dev/urandom >"$work/elsewhere/data.bin"
(cd "$work/elsewhere" && "${run[@]}" cmd /c 'quadrix -e -q data.bin data.b64 && quadrix16 -d -q data.b64 back.bin' \
    </dev/null >/dev/null) || fail "programs run by name: status $?"
cmp "$work/elsewhere/data.bin" "$work/elsewhere/back.bin" || fail "round trip through the installed programs"
base64 -w 60 "$work/elsewhere/data.bin" | tr -d = | sed 's/$/\r/' | head -c -2 | cmp - "$work/elsewhere/data.b64" ||
    fail "the installed quadrix.exe does not encode as expected"

(cd "$work" && "${run[@]}" msiexec /x "$msi_name" /qn </dev/null) || fail "msiexec /x: status $?"
[ ! -e "$folder" ] || fail "left after uninstall: $(find "$folder")"
[ "$(system_path)" = "$path_before" ] || fail "PATH after uninstall: $(system_path) (before install: $path_before)"
! listed || fail "still in the list of installed programs after uninstall"
! (cd "$work/elsewhere" && "${run[@]}" cmd /c 'quadrix -h' </dev/null >/dev/null 2>&1) ||
    fail "quadrix still runs by name after uninstall"
echo "MSI checked: $msi"
