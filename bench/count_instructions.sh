#!/usr/bin/env bash
# Instructions per iteration of each benchmark of a program, counted by callgrind: repeatable
# whatever else the machine is doing. Runs every benchmark with N and 2N fixed iterations and
# takes the difference, so process start-up drops out. Prints each figure and its ratio to the
# first benchmark named.
#   bench/count_instructions.sh BUILD/bench/bench_window_open BM_BareDialogOpen BM_EditorWindowOpen/0 ...
set -euo pipefail
program=$1
shift
n=${ITERATIONS:-20}
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
work=$(mktemp -d)
count() { # filter iterations -> instructions of the whole run
    TALVEN_BENCH_ITERATIONS=$2 valgrind --tool=callgrind --callgrind-out-file="$work/out" \
        "$program" --benchmark_filter="^$1(/iterations:[0-9]+)?\$" >/dev/null 2>&1
    callgrind_annotate "$work/out" | awk '/PROGRAM TOTALS/ { gsub(",", "", $1); print $1 }'
}
baseline=
for name in "$@"; do
    once=$(count "$name" "$n")
    twice=$(count "$name" $((2 * n)))
    per=$(((twice - once) / n))
    if [ -z "$baseline" ]; then
        baseline=$per
        printf '%-28s %12d instructions per iteration\n' "$name" "$per"
    else
        printf '%-28s %12d instructions per iteration, ratio %.2f\n' "$name" "$per" \
            "$(echo "$per / $baseline" | bc -l)"
    fi
done
rm -rf "$work"
