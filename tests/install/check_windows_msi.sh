#!/usr/bin/env bash
# Makes the Windows installer of a Windows build (preset windows) and checks
# it under wine, in a wine prefix of its own made for the check, three times
# over in the same prefix: in the default folder, then in two folders named
# by INSTALLDIR (one name ASCII with a space, one beyond ASCII). Each time:
# installed with msiexec, the folder holds both programs and both documents
# and is first on the system PATH; a new process in another folder runs the
# programs by name; uninstalled with a bare msiexec /x, nothing of it is
# left (folder, PATH entry, the folder's record in the registry, the entry
# in the list of installed programs), so that the next install starts clean.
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

# The system PATH as UTF-8. reg query would give it in the console's code
# page, which has no room for most names beyond ASCII; reg export writes
# UTF-16, an expandable string as the hex of its UTF-16 bytes.
system_path() {
    local exported="$work/environment.reg"
    "${run[@]}" reg export 'HKLM\System\CurrentControlSet\Control\Session Manager\Environment' \
        "Z:${exported//\//\\}" /y </dev/null >/dev/null
    iconv -f UTF-16 -t UTF-8 "$exported" | tr -d '\r' |
        awk '/^"PATH"=hex\(2\):/ { on = 1; sub(/^[^:]*:/, "") }
             on { more = sub(/\\$/, ""); printf "%s", $0; if (!more) exit }' |
        tr -d ' ,' | perl -pe 's/([0-9a-f]{2})/chr hex $1/ge' | iconv -f UTF-16LE -t UTF-8 | tr -d '\0'
}
# The entry of the list of installed programs, for the product's code.
product_code=$(msiinfo export "$msi" Property | tr -d '\r' | sed -n 's/^ProductCode\t//p')
uninstall_key="HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$product_code"
has_key() { "${run[@]}" reg query "$1" </dev/null >/dev/null 2>&1; }

path_before=$(system_path)
[ -n "$path_before" ] || fail "no system PATH in the new prefix"

# A folder of its own, away from the programs: they are found only through
# the PATH the installer set, which a process started now gets.
mkdir "$work/elsewhere"
head -c 10000 /dev/urandom >"$work/elsewhere/data.bin"
base64 -w 60 "$work/elsewhere/data.bin" | tr -d = | sed 's/$/\r/' | head -c -2 >"$work/expected.b64"

# check_install WINDOWS_FOLDER [PROPERTY=VALUE]: installs with the property
# given (none: the default folder), expects the files in WINDOWS_FOLDER,
# runs them, removes them and expects nothing left.
check_install() {
    local windows_folder=$1 property=("${@:2}")
    local folder="$WINEPREFIX/drive_c/${windows_folder#C:\\}"
    folder=${folder//\\//}
    (cd "$work" && "${run[@]}" msiexec /i "$msi_name" "${property[@]}" /qn </dev/null) ||
        fail "msiexec /i ${property[*]}: status $?"

    local found expected
    found=$(cd "$folder" && find . -mindepth 1 -printf '%P\n' | sort) || fail "no folder $windows_folder"
    expected=$(printf '%s\n' LICENSE.txt README.txt quadrix.exe quadrix16.exe)
    [ "$found" = "$expected" ] || fail "$windows_folder holds: $found"
    [ "$(system_path)" = "$windows_folder\\;$path_before" ] || fail "PATH after install: $(system_path)"
    has_key "$uninstall_key" || fail "not in the list of installed programs: $uninstall_key"

    rm -f "$work/elsewhere/data.b64" "$work/elsewhere/back.bin"
    (cd "$work/elsewhere" && "${run[@]}" cmd /c 'quadrix -e -q data.bin data.b64 && quadrix16 -d -q data.b64 back.bin' \
        </dev/null >/dev/null) || fail "programs run by name from $windows_folder: status $?"
    cmp "$work/elsewhere/data.bin" "$work/elsewhere/back.bin" || fail "round trip through the installed programs"
    cmp "$work/expected.b64" "$work/elsewhere/data.b64" || fail "the installed quadrix.exe does not encode as expected"

    # As Settings > Apps removes it: the package alone must know the folder.
    (cd "$work" && "${run[@]}" msiexec /x "$msi_name" /qn </dev/null) || fail "msiexec /x: status $?"
    [ ! -e "$folder" ] || fail "left after uninstall: $(find "$folder")"
    [ "$(system_path)" = "$path_before" ] ||
        fail "PATH after uninstall from $windows_folder: $(system_path) (before install: $path_before)"
    ! has_key 'HKLM\Software\QUADRIX' || fail "HKLM\\Software\\QUADRIX left after uninstall"
    ! has_key "$uninstall_key" || fail "still in the list of installed programs after uninstall"
    ! (cd "$work/elsewhere" && "${run[@]}" cmd /c 'quadrix -h' </dev/null >/dev/null 2>&1) ||
        fail "quadrix still runs by name after uninstall from $windows_folder"
}

check_install 'C:\Program Files\QUADRIX'
for folder in 'C:\QUADRIX tools' 'C:\Outils Ünïcødé ツール'; do
    check_install "$folder" "INSTALLDIR=$folder"
done
echo "MSI checked: $msi"
