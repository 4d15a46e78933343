#!/usr/bin/env bash
# Makes the ZIP of a Windows build (preset windows) and checks it: the two
# programs and the two documents at its top, programs that need no DLL
# beyond Windows' own, documents with CR LF line ends, and programs from
# the ZIP that convert under wine.
# Usage: tests/install/check_windows_zip.sh BUILD_DIR   (e.g. build-windows)
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(cd "$build" && fakeroot cpack -G ZIP >/dev/null)
zip=$(ls "$build"/quadrix-*-windows-x86_64.zip)
top=$(basename "$zip" .zip)
unzip -q "$zip" -d "$work"

expected=$(printf '%s\n' LICENSE.txt README.txt quadrix.exe quadrix16.exe)
found=$(cd "$work/$top" && find . -mindepth 1 -printf '%P\n' | sort)
[ "$found" = "$expected" ] || { echo "ZIP holds: $found" >&2; exit 1; }

for program in quadrix quadrix16; do
    # Never the tests' build, which takes its kernel from QUADRIX_KERNEL.
    ! grep -qa QUADRIX_KERNEL "$work/$top/$program.exe" || { echo "$program.exe is the tests' build" >&2; exit 1; }
    dlls=$(x86_64-w64-mingw32-objdump -p "$work/$top/$program.exe" | awk '/DLL Name/ {print tolower($3)}' | sort)
    for dll in $dlls; do
        case $dll in
            advapi32.dll | kernel32.dll | msvcrt.dll) ;;
            *) echo "$program.exe needs $dll" >&2; exit 1 ;;
        esac
    done
done

for doc in README.txt LICENSE.txt; do
    lines=$(tr -cd '\n' <"$work/$top/$doc" | wc -c)
    pairs=$(grep -c $'\r$' "$work/$top/$doc" || true)
    if [ "$lines" -eq 0 ] || [ "$lines" != "$pairs" ]; then
        echo "$doc: $pairs of $lines lines end in CR LF" >&2
        exit 1
    fi
done

run=("$(cd "$(dirname "$0")/../.." && pwd)/cmake/toolchains/wine-run.sh" "$build/wine")
head -c 10000 /dev/urandom >"$work/data.bin"
(cd "$work" && "${run[@]}" "$top/quadrix.exe" -e -q data.bin data.b64 >/dev/null)
(cd "$work" && "${run[@]}" "$top/quadrix16.exe" -d -q data.b64 back.bin >/dev/null)
cmp "$work/data.bin" "$work/back.bin"
# 10000 bytes: 222 lines of 60 characters with CR LF, then 14 characters and
# no "=" fill.
base64 -w 60 "$work/data.bin" | tr -d = | sed 's/$/\r/' | head -c -2 >"$work/expected.b64"
cmp "$work/expected.b64" "$work/data.b64"
echo "ZIP checked: $zip"
