#!/usr/bin/env bash
# Instructions each bulk kernel runs per byte of input, counted by valgrind
# (cachegrind): encoding full lines, and decoding the texts of the
# kernel benchmark. Unlike times, the counts are the same on every run of
# the same build, however loaded the machine; they say nothing of how the
# instructions overlap, so a change that moves work from loads to
# arithmetic can run faster with more of them.
#
# Each count is the difference between 11 repeats and 1 of the same work,
# divided by 10 and by the input bytes of one repeat, so that making the
# data and starting the program do not count. Prints a Markdown table.
#
# Settings (environment): WORK (the work program, default
# build/bench/quadrix_kernel_work, made by the default build with tests).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=${WORK:-$here/../build/bench/quadrix_kernel_work}
command -v valgrind >/dev/null || { echo "missing: valgrind (apt-get install valgrind)" >&2; exit 1; }
[ -x "$work" ] || { echo "no work program at $work; build with tests first" >&2; exit 1; }

jobs=$("$work" works | tr '\n' ' ')
jobs=${jobs% }
# instructions KERNEL JOB REPEATS: the instructions of one run of the work program.
instructions() {
    valgrind --tool=cachegrind --cache-sim=no --cachegrind-out-file=/dev/null \
        "$work" "$1" "$2" "$3" 2>&1 >/dev/null | awk '/I *refs:/ { gsub(",", "", $NF); print $NF }'
}

echo "| kernel | ${jobs// / | } |"
echo "|---$(printf '|---:%.0s' $jobs)|"
for kernel in $("$work" kernels); do
    # Asked under valgrind, whose CPU is not the host's: it shows no
    # AVX-512, so a kernel the host runs may not run there.
    status=0
    valgrind --tool=none -q "$work" "$kernel" lf 0 >/dev/null 2>&1 || status=$?
    if ((status == 3)); then
        echo "$kernel: not run by this CPU under valgrind" >&2
        continue
    fi
    row="| $kernel |"
    for job in $jobs; do
        bytes=$("$work" "$kernel" "$job" 0)
        one=$(instructions "$kernel" "$job" 1)
        eleven=$(instructions "$kernel" "$job" 11)
        row+=" $(awk -v a="$one" -v b="$eleven" -v n="$bytes" 'BEGIN { printf "%.2f", (b - a) / 10 / n }') |"
    done
    echo "$row"
done
