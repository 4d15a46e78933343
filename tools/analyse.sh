#!/usr/bin/env bash
# Static analysis of every source that the Linux build (preset default) and
# the Windows build (preset windows) compile, tests and benchmarks included:
# clang-format's check of every C++ file against .clang-format, clang-tidy
# with the checks of .clang-tidy, then cppcheck. Any finding of any of them
# fails the run. Each build is only configured, into a folder of its own,
# for its compile_commands.json; nothing is compiled.
#
#   tools/analyse.sh [-j JOBS]
#
# Needs clang-format-14, clang-tidy-14, cppcheck, and what presets default
# and windows configure with (tools/install-deps.sh build gtest windows
# analysis).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
if [ "${1:-}" = -j ]; then
    jobs=$2
fi

step() { echo "== $*"; }
failed=0

# Every C++ file of the folders below must be as clang-format (the
# .clang-format of this tree) would write it; each one that is not is
# named with its first difference. The .in templates are left out: their
# @...@ placeholders are not C++ until CMake fills them in.
step "clang-format"
find bench engine front platform tests -type f \( -name '*.cpp' -o -name '*.h' \) -print0 |
    sort -z | xargs -0 clang-format-14 --dry-run --Werror || failed=1

configure() {
    local preset=$1 dir=$2 output
    output=$(cmake --preset "$preset" -B "$dir" -D CMAKE_EXPORT_COMPILE_COMMANDS=ON 2>&1) || {
        echo "$output" >&2
        return 1
    }
}
configure default build-analysis
configure windows build-analysis-windows

# clang cannot use GCC's own intrinsics headers: the Windows sources see the
# cross compiler's C++ library and the MinGW headers, and clang's own
# intrinsics.
windows_args=(-extra-arg-before=--target=x86_64-w64-mingw32)
while read -r folder; do
    case $folder in
    */include | */include-fixed) ;;
    *) windows_args+=("-extra-arg-before=-isystem$folder") ;;
    esac
done < <(x86_64-w64-mingw32-g++-posix -E -x c++ -v - </dev/null 2>&1 |
    sed -n '/^#include <...> search starts here:/,/^End of search list./s/^ //p')
windows_args+=(-extra-arg-before=-isystem/usr/x86_64-w64-mingw32/include)

# The compile commands are GCC's: clang passes over the warning options it
# does not know (-Wno-restrict).
gcc_only=(-extra-arg=-Wno-unknown-warning-option)
# The sources of this tree only: the Windows build also compiles
# GoogleTest's (as cppcheck's -i below leaves them out).
sources="^$PWD/(bench|engine|front|platform|tests)/"
step "clang-tidy: Linux build"
run-clang-tidy-14 -quiet -j "$jobs" -p build-analysis "${gcc_only[@]}" "$sources" \
    >build-analysis/clang-tidy.txt 2>&1 || failed=1
step "clang-tidy: Windows build"
run-clang-tidy-14 -quiet -j "$jobs" -p build-analysis-windows "${gcc_only[@]}" "${windows_args[@]}" "$sources" \
    >build-analysis-windows/clang-tidy.txt 2>&1 || failed=1
# Only the findings, each once (a header's show up for every file that
# includes it; one met inside a system header's macro has no place).
sed 's/\x1b\[[0-9;]*m//g' build-analysis/clang-tidy.txt build-analysis-windows/clang-tidy.txt |
    grep -E '^(/.*: )?(warning|error): ' | sort -u || true

# cppcheck, with every suppression's reason:
#   useStlAlgorithm: plain loops are the program's style, not a fault.
#   missingIncludeSystem: the standard and GoogleTest headers are not
#     cppcheck's to read; its googletest and posix libraries describe them.
#   unusedStructMember in the tests: the tables of cases are read through
#     GoogleTest's parameters, which cppcheck does not follow.
#   resourceLeak in the tests: a failed assertion ends a test early and may
#     leave a descriptor open in a process that ends soon after.
# and tools/cppcheck-typed-tests.cfg, for GoogleTest's typed tests, which
# cppcheck's own googletest library does not describe.
for dir in build-analysis build-analysis-windows; do
    step "cppcheck: $dir"
    cppcheck --project="$dir/compile_commands.json" -i/usr/src/googletest \
        --library=googletest --library=tools/cppcheck-typed-tests.cfg --library=posix --std=c++20 \
        --enable=warning,style,performance,portability --inline-suppr --suppress=useStlAlgorithm \
        --suppress=missingIncludeSystem --suppress="unusedStructMember:tests/*" \
        --suppress="resourceLeak:tests/*" -j "$jobs" --quiet --error-exitcode=1 \
        --template='{file}:{line}: {severity}: {message} [{id}]' || failed=1
done

if [ "$failed" != 0 ]; then
    echo "analyse.sh: findings above" >&2
    exit 1
fi
echo "analyse.sh: no findings"
