#!/usr/bin/env bash
# Runs both programs under valgrind's memcheck on a few whole runs: both
# directions across many buffers, the prompts, a help page, a full device
# and an unreadable input; then the decode loop's tests through its
# stand-in kernels. Each run must end with its own status and memcheck
# must report no error.
#   usage: tests/valgrind/memcheck.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:?usage: memcheck.sh BUILD_DIR}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

memcheck_error=86
failures=0

# check STATUS STDIN PROGRAM ARGUMENTS...
check() {
    local want=$1 input=$2 program=$3
    shift 3
    local got=0
    printf '%b' "$input" | valgrind -q --error-exitcode=$memcheck_error --leak-check=full \
        --errors-for-leak-kinds=definite "$build/$program" "$@" >"$work/console" 2>"$work/memcheck" || got=$?
    if [ "$got" -ne "$want" ]; then
        echo "FAILED: $program $* ended with $got, expected $want" >&2
        cat "$work/memcheck" >&2
        failures=$((failures + 1))
    else
        echo "ok: $program $* ($got)"
    fi
}

head -c 700000 /dev/urandom >data.bin
ln -s /dev/full full
ln -s /proc/self/mem mem

check 0 "" quadrix -e data.bin data.b64
check 0 "" quadrix -d -q data.b64 back.bin
cmp data.bin back.bin
printf 'YWJj\r\nZGVm\r\n\032ignored' >dos.txt
check 0 "" quadrix16 dos.txt dos.out
[ "$(cat dos.out)" = abcdef ]
check 0 "data.bin\nprompted.b64\ne\n" quadrix
cmp data.b64 prompted.b64
check 99 "\n" quadrix -h
check 97 "\n\n\n" quadrix16 -l
check 98 "\n" quadrix a b c
check 1 "" quadrix -e data.bin full
check 1 "" quadrix -d mem out
check 1 "" quadrix -e data.bin data.bin

# The decode loop through its plain C++ stand-ins, at each kernel's shape:
# valgrind's CPU runs no SIMD kernel past AVX2, and the loop's spans and
# held values are what memcheck should see.
check 0 "" tests/quadrix_unit_tests --gtest_brief=1 \
    --gtest_filter='StandInDecodeLoop/*:HeldValuesAtKernelShape/*:StandIns/BulkPath.DecodeRunTakesWholeGroupsAndEndsAfterTheLast/*:StandIns/BulkPath.CharactersOutsideTheAlphabetInsideLines/*'

if [ "$failures" -ne 0 ]; then
    echo "memcheck: $failures run(s) failed" >&2
    exit 1
fi
echo "memcheck: every run clean"
