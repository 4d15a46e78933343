#!/usr/bin/env bash
# Whole runs of QUADRIX beside the copy floor (dd of the encoded text), GNU
# base64 and openssl base64, timed with hyperfine on one pinned CPU, input
# and output on /dev/shm, every output (the progress file too) removed
# before every run.
#
# QUADRIX runs as built, converting with the fastest kernel this CPU runs,
# and once more for every kernel this CPU runs: the tests' build of the
# program (build/tests/kernel-choice/quadrix) with QUADRIX_KERNEL naming
# the kernel, so that each kernel's figure is the whole program's.
#
# Prints a Markdown table of medians, ratios to the floor, the spread of
# those ratios over the rounds, user and system time and peak memory,
# writes it to bench/results.md and plots the throughput to
# bench/throughput.svg.
#
# The commands of a group take turns in ROUNDS rounds of RUNS runs each, the
# floor and every kernel among them, so that a change in the machine's load
# falls on all of them alike; the median is over all runs, and each round's
# ratios to that round's floor give the spread.
#
# Settings (environment): QUADRIX (the program, default build/quadrix),
# KERNELS (the kernels to time, default every kernel of the registry, as
# build/bench/quadrix_kernel_work lists them; one this CPU cannot run is
# left out with a note), PROGRAMS (the folder of the tests' build of the
# program, default build/tests/kernel-choice), BASELINE (another such
# folder, e.g. of the commit before a change: its program is timed with
# each kernel too, in the same rounds, labelled "<kernel> baseline"), CPU
# (default 2), ROUNDS (default 5), RUNS (default 3), SIZE_MIB (default
# 256), WORK (default /dev/shm/quadrix-bench).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/.." && pwd)
quadrix=$(realpath "${QUADRIX:-$source_dir/build/quadrix}")
kernel_work=$source_dir/build/bench/quadrix_kernel_work
programs=$(realpath "${PROGRAMS:-$source_dir/build/tests/kernel-choice}")
baseline=${BASELINE:+$(realpath "$BASELINE")}
cpu=${CPU:-2}
rounds=${ROUNDS:-5}
runs=${RUNS:-3}
size_mib=${SIZE_MIB:-256}
work=${WORK:-/dev/shm/quadrix-bench}

for tool in hyperfine gnuplot jq taskset /usr/bin/time openssl base64; do
    command -v "$tool" >/dev/null || { echo "missing: $tool (apt-get install hyperfine gnuplot jq time openssl coreutils)" >&2; exit 1; }
done
[ -x "$quadrix" ] || { echo "no program at $quadrix; build it first" >&2; exit 1; }
for folder in "$programs" ${baseline:+"$baseline"}; do
    [ -x "$folder/quadrix" ] || { echo "no tests' build of the program in $folder; build with tests first" >&2; exit 1; }
done
if [ -z "${KERNELS:-}" ]; then
    [ -x "$kernel_work" ] || { echo "no $kernel_work to list the kernels; build with tests, or set KERNELS" >&2; exit 1; }
    KERNELS=$("$kernel_work" kernels | tr '\n' ' ')
fi

# The kernels to time, each as the tests' build runs it (the baseline's
# after it where one is given); the tests' build refuses a kernel this CPU
# cannot run (status 1), and it is left out.
kernels=()
labels=()
commands=()
skipped=
probe=$(mktemp -d)
printf 'abc' >"$probe/in"
for kernel in $KERNELS; do
    # The work program knows without a run (status 3: not on this CPU).
    status=0
    if [ -x "$kernel_work" ]; then "$kernel_work" "$kernel" encode 0 >/dev/null 2>&1 || status=$?; fi
    if [ "$status" -eq 3 ]; then
        echo "not timed: $kernel (this CPU cannot run it)" >&2
        skipped+="${skipped:+, }$kernel"
        continue
    fi
    if ! (cd "$probe" && QUADRIX_KERNEL=$kernel "$programs/quadrix" -e -q in out >/dev/null 2>"$probe/errors"); then
        echo "not timed: $kernel ($(cat "$probe/errors"))" >&2
        skipped+="${skipped:+, }$kernel"
        continue
    fi
    kernels+=("$kernel")
    labels+=("$kernel")
    commands+=("QUADRIX_KERNEL=$kernel $programs/quadrix")
    if [ -n "$baseline" ]; then
        labels+=("$kernel baseline")
        commands+=("QUADRIX_KERNEL=$kernel $baseline/quadrix")
    fi
done
rm -rf "$probe"
[ ${#kernels[@]} -gt 0 ] || { echo "this CPU runs none of the kernels: $KERNELS" >&2; exit 1; }

mkdir -p "$work"
cd "$work"

# The data: random bytes, their encoding with LF lines, the same text with
# CR LF, with a blank or "=" line after every fourth line, with a blank
# after columns 20 and 40 of every line and an empty line after every fourth
# ("=" after every eighth), with a tab or blank after every fourth character,
# and a 1 KiB file.
if [ ! -f bin ] || [ "$(stat -c %s bin)" -ne $((size_mib << 20)) ]; then
    head -c $((size_mib << 20)) /dev/urandom >bin
fi
"$quadrix" -e -q bin text >/dev/null
sed 's/$/\r/' text >text_crlf
awk '{ print } NR % 4 == 0 { print (NR % 8 == 0 ? "=" : " ") }' text >text_noisy
awk '{ print substr($0, 1, 20) " " substr($0, 21, 20) " " substr($0, 41) }
     NR % 4 == 0 { print (NR % 8 == 0 ? "=" : "") }' text >text_inside
sed -E 's/(....)(....)/\1 \2\t/g; s/([^ \t]{4})$/\1 /' text >text_every4
# Noise at random: a blank after each character with the chance given (a
# fifth; and 5 % and 50 %), the gaps between blanks drawn at once
# (geometric) so that a line takes a few draws, not one per character.
noise() {
    awk -v chance="$1" -v seed="$2" 'BEGIN { srand(seed); step = log(1 - chance) }
        { line = ""; at = 1
          while (at <= length($0)) {
              gap = 1 + int(log(1 - rand()) / step)
              line = line substr($0, at, gap) (at + gap <= length($0) + 1 ? " " : "")
              at += gap
          }
          print line }' text
}
noise 0.2 5 >text_random5th
noise 0.05 6 >text_random5pct
noise 0.5 7 >text_random50pct
head -c 1024 bin >small
"$quadrix" -e -q small small_text >/dev/null
# QUADRIX must give the bytes back from every variant before it is timed.
variants="text text_crlf text_noisy text_inside text_every4 text_random5th text_random5pct text_random50pct"
for variant in $variants; do
    for program in "$quadrix" "${commands[@]}"; do
        sh -c "$program -d -q $variant out" >/dev/null
        cmp -s out bin || { echo "$program does not decode $variant to the bytes" >&2; exit 1; }
    done
done

results=$work/results
rm -rf "$results"
mkdir -p "$results"

# mark_run STATUS GOT EXPECTED: the table's marks for a run that ended with
# STATUS and left the bytes GOT where EXPECTED was due, joined by ", ": "no
# output"; else "wrong bytes" where the bytes both files hold differ and
# "short output" or "long output" where their lengths differ; and "exit N"
# for a status other than 0. Then a tab and 1 when the bytes came back (the
# run is plotted; it may still be marked by its status), else 0.
mark_run() {
    local status=$1 got=$2 expected=$3 have=0 want marks=() back=1 joined= mark
    want=$(stat -c %s "$expected")
    if [ -f "$got" ]; then have=$(stat -c %s "$got"); fi
    if [ ! -f "$got" ] || ((have == 0 && want > 0)); then
        marks+=("no output")
    else
        cmp -s -n $((have < want ? have : want)) "$got" "$expected" || marks+=("wrong bytes")
        if ((have < want)); then marks+=("short output"); fi
        if ((have > want)); then marks+=("long output"); fi
    fi
    if ((${#marks[@]} > 0)); then back=0; fi
    if ((status != 0)); then marks+=("exit $status"); fi
    for mark in "${marks[@]}"; do joined+=${joined:+, }$mark; done
    printf '%s\t%s\n' "$joined" "$back"
}

# check_run KIND EXPECTED COMMAND: runs COMMAND once and prints its marks
# (mark_run). The bytes of an encoder are those QUADRIX decodes from its
# text; those of a decoder, its output.
check_run() {
    local status=0
    rm -f out check
    sh -c "$3" >/dev/null 2>&1 || status=$?
    if [ "$1" = encode ]; then
        "$quadrix" -d -q out check >/dev/null 2>&1 || true
        mark_run "$status" check "$2"
    else
        mark_run "$status" out "$2"
    fi
}

# bench NAME INPUT_BYTES KIND EXPECTED [-n LABEL COMMAND]...: one hyperfine
# group. Each command's output is checked once first; its label and marks
# (mark_run) go to NAME.marks.
bench() {
    local name=$1 bytes=$2 kind=$3 expected=$4
    shift 4
    : >"$results/$name.marks"
    local args=("$@") i
    for ((i = 0; i < ${#args[@]}; i += 3)); do
        if [ "${args[i + 1]}" = floor ]; then
            printf '%s\t\t1\n' floor
        else
            printf '%s\t%s\n' "${args[i + 1]}" "$(check_run "$kind" "$expected" "${args[i + 2]}")"
        fi >>"$results/$name.marks"
    done
    rm -f check
    local round
    for ((round = 1; round <= rounds; ++round)); do
        taskset -c "$cpu" hyperfine --style none --ignore-failure --warmup 1 --runs "$runs" \
            --prepare 'rm -f out progress' --export-json "$results/$name.$round.json" "$@" \
            >/dev/null 2>>"$results/$name.log"
    done
    # Median over the runs of all rounds, commands in the order given; the
    # lowest and highest of the rounds' ratios of their median to the
    # floor's; the medians of the rounds' user and system times.
    jq -s -r 'def median: sort | if length % 2 == 1 then .[length / 2 | floor]
                                 else (.[length / 2 - 1] + .[length / 2]) / 2 end;
        (.[0].results | map(.command)) as $order | [.[].results[]] as $all
        | [.[] | (.results | map({(.command): .}) | add)] as $rounds
        | "command,median,ratio_low,ratio_high,user,system",
          ($order[] as $c
           | ([$all[] | select(.command == $c) | .times[]] | median) as $median
           | ([$rounds[] | .[$c].median / .floor.median] | sort) as $ratios
           | ([$rounds[] | .[$c].user] | median) as $user
           | ([$rounds[] | .[$c].system] | median) as $system
           | "\($c),\($median),\($ratios[0]),\($ratios[-1]),\($user),\($system)")' \
        "$results/$name".*.json >"$results/$name.csv"
    echo "$bytes" >"$results/$name.bytes"
}

q=$quadrix
# kernel_commands ARGUMENTS FILES: hyperfine's -n LABEL COMMAND for each
# kernel timed.
kernel_commands() {
    local i
    for ((i = 0; i < ${#labels[@]}; ++i)); do
        printf '%s\0' -n "${labels[i]} quadrix $1" "${commands[i]} $1 $2"
    done
}
mapfile -d '' -t encode_kernels < <(kernel_commands "-e -q" "bin out")
bench encode "$(stat -c %s bin)" encode bin \
    -n floor 'dd if=text of=out bs=128K status=none' \
    -n 'quadrix -e -q' "$q -e -q bin out" \
    -n 'quadrix -e' "$q -e bin out >progress" \
    "${encode_kernels[@]}" \
    -n 'base64 -w 60' 'base64 -w 60 bin >out' \
    -n 'openssl base64' 'openssl base64 -e -in bin -out out'
for variant in $variants; do
    mapfile -d '' -t decode_kernels < <(kernel_commands "-d -q" "$variant out")
    bench "decode_$variant" "$(stat -c %s $variant)" decode bin \
        -n floor "dd if=$variant of=out bs=128K status=none" \
        -n 'quadrix -d -q' "$q -d -q $variant out" \
        -n 'quadrix -d' "$q -d $variant out >progress" \
        "${decode_kernels[@]}" \
        -n 'base64 -d -i' "base64 -d -i $variant >out" \
        -n 'openssl base64 -d' "openssl base64 -d -in $variant -out out"
done
bench small_encode 1024 encode small \
    -n floor 'dd if=small_text of=out bs=128K status=none' \
    -n 'quadrix -e -q' "$q -e -q small out" \
    -n 'base64 -w 60' 'base64 -w 60 small >out' \
    -n 'openssl base64' 'openssl base64 -e -in small -out out'
bench small_decode "$(stat -c %s small_text)" decode small \
    -n floor 'dd if=small_text of=out bs=128K status=none' \
    -n 'quadrix -d -q' "$q -d -q small_text out" \
    -n 'base64 -d -i' 'base64 -d -i small_text >out' \
    -n 'openssl base64 -d' 'openssl base64 -d -in small_text -out out'

# Peak resident memory of the big runs, in KiB.
peak() {
    rm -f out
    /usr/bin/time -f %M -o "$results/peak" "$@" >/dev/null 2>&1 || true
    tail -n 1 "$results/peak"
}
peak_encode=$(peak "$q" -e -q bin out)
peak_decode=$(peak "$q" -d -q text out)
peak_noisy=$(peak "$q" -d text_noisy out)
peak_inside=$(peak "$q" -d -q text_inside out)
peak_kernels=
for kernel in "${kernels[@]}"; do
    peak_kernels+=", $kernel quadrix -d -q (blank after a fifth, at random) $(QUADRIX_KERNEL=$kernel peak "$programs/quadrix" -d -q text_random5th out)"
done
peak_base64=$(peak base64 -d -i text)
rm -f out progress

# The table: median, ratio to the floor of the same group, the lowest and
# highest of the rounds' ratios, user and system time, and the conversion's
# input over the median in MB/s (10^6 bytes per second; for the floor, the
# same input bytes over its time). The big runs also go to one plot file per
# tool.
table=$here/results.md
{
    echo "| data | run | median (ms) | x floor | x floor, rounds | user (ms) | system (ms) | MB/s of input |"
    echo "|---|---|---:|---:|---:|---:|---:|---:|"
} >"$table"
rm -f "$results"/tool_*.dat
for name in encode decode_text decode_text_crlf decode_text_noisy decode_text_inside decode_text_every4 \
    decode_text_random5th decode_text_random5pct decode_text_random50pct small_encode small_decode; do
    bytes=$(cat "$results/$name.bytes")
    awk -F, -v name="$name" -v bytes="$bytes" -v dir="$results" -v kernels="${kernels[*]}" '
        FILENAME ~ /marks$/ { split($0, f, "\t"); marks[f[1]] = f[2]; back[f[1]] = f[3]; next }
        FNR == 1 { for (i = 1; i <= NF; ++i) col[$i] = i; next }
        {
            label[FNR] = $1; median[FNR] = $col["median"]; low[FNR] = $col["ratio_low"]
            high[FNR] = $col["ratio_high"]; user[FNR] = $col["user"]; sys[FNR] = $col["system"]
            if ($1 == "floor") floor = $col["median"]
            last = FNR
        }
        END {
            for (i = 2; i <= last; ++i) {
                rate = bytes / median[i] / 1e6
                mark = marks[label[i]] == "" ? "" : " (" marks[label[i]] ")"
                printf "| %s | %s%s | %.1f | %.2f | %.2f to %.2f | %.0f | %.0f | %.0f |\n", name,
                       label[i], mark, median[i] * 1000, median[i] / floor, low[i], high[i],
                       user[i] * 1000, sys[i] * 1000, rate
                tool = label[i]
                split(tool, word, " ")
                if (word[2] == "baseline") tool = "baseline_" word[1]
                else if ((" " kernels " ") ~ (" " word[1] " ")) tool = "kernel_" word[1]
                else if (tool ~ /-q$/) tool = "quadrix_quiet"
                else if (tool ~ /^quadrix/) tool = "quadrix"
                else sub(/ .*/, "", tool)
                if (name !~ /^small/) print name, (back[label[i]] == 1 ? rate : 0) >> (dir "/tool_" tool ".dat")
            }
        }' "$results/$name.marks" "$results/$name.csv" >>"$table"
done
{
    echo
    echo "Peak resident memory (KiB): quadrix -e -q $peak_encode, quadrix -d -q $peak_decode," \
        "quadrix -d (noisy text) $peak_noisy, quadrix -d -q (blanks inside lines) $peak_inside$peak_kernels;" \
        "base64 -d -i $peak_base64."
    echo
    echo "A mark in brackets says what a run did other than exit 0 with the input's bytes:" \
        "\"wrong bytes\" (bytes differ from the input's), \"short output\", \"long output\" or" \
        "\"no output\" (the length), \"exit N\" (its exit status). For an encoder the bytes" \
        "are those QUADRIX decodes from its text. A run marked only by its exit status gave the" \
        "bytes back and is plotted; the others are shown but not plotted."
    echo
    echo "${size_mib} MiB of random bytes; CPU $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')," \
        "pinned to CPU $cpu; $rounds rounds of $runs runs each; $(date -u +%Y-%m-%d)," \
        "commit $(git -C "$source_dir" rev-parse --short HEAD)$(git -C "$source_dir" diff --quiet HEAD -- . ':!bench/results.md' ':!bench/throughput.svg' || echo ' with changes')."
    echo
    echo "\"<kernel> quadrix\" is the tests' build of the program with QUADRIX_KERNEL=<kernel>${baseline:+, \"<kernel> baseline quadrix\" the same from $baseline}; timed: ${kernels[*]}${skipped:+; not timed, this CPU cannot run them: $skipped}."
} >>"$table"
cat "$table"

# Throughput per tool, one cluster of bars per data set.
gnuplot <<PLOT
set terminal svg size 1000,560 dynamic font "sans,12"
set output "$here/throughput.svg"
set title "Whole-run throughput, ${size_mib} MiB of bytes, one pinned CPU (higher is better)"
set ylabel "MB/s of input"
set style data histogram
set style histogram clustered gap 1
set style fill solid 0.85 border -1
set key below horizontal
set grid ytics
set yrange [0:*]
# "%%": a tic label is a format.
set xtics ("encode" 0, "LF" 1, "CR LF" 2, "blank or = lines" 3, "blanks inside" 4, "tab/blank every 4th" 5, \
           "blank after 1/5" 6, "after 5 %%" 7, "after 50 %%" 8)
set xlabel "decode, except the first; the last three at random"
plot "$results/tool_floor.dat" using 2 title "floor (dd bs=128K)", \
     "$results/tool_quadrix_quiet.dat" using 2 title "quadrix -q", \
     "$results/tool_quadrix.dat" using 2 title "quadrix, progress to a file", \
$(for kernel in "${kernels[@]}"; do
    echo "     \"$results/tool_kernel_$kernel.dat\" using 2 title \"quadrix -q, QUADRIX_KERNEL=$kernel\", \\"
done)
     "$results/tool_base64.dat" using 2 title "GNU base64", \
     "$results/tool_openssl.dat" using 2 title "openssl base64"
PLOT
echo "plot: $here/throughput.svg"
