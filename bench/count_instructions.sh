#!/usr/bin/env bash
# Instructions per iteration of benchmarks of a program, counted by callgrind: repeatable whatever
# else the machine is doing. Runs every benchmark with N and 2N fixed iterations and takes the
# difference, so process start-up drops out. With benchmark names, prints each figure and its
# ratio to the first named; then, for every goal of the program whose two benchmarks were
# counted, one line as the program itself prints it, by instructions. Without names it counts the
# benchmarks of all the program's goals.
#   bench/count_instructions.sh BUILD/bench/bench_storage
#   bench/count_instructions.sh BUILD/bench/bench_window_open BM_PlainQtWindowOpen/1 BM_EditorWindowOpen/0
set -euo pipefail
program=$1
shift
# Enough iterations for a stable count: a freehand segment is about twenty thousand instructions
# and an opening a few million, against the program's own start-up.
case $(basename "$program") in
bench_freehand) default=4000 ;;
bench_window_open) default=60 ;;
*) default=20 ;;
esac
n=${ITERATIONS:-$default}
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
goals=$("$program" --talven_goals 2>/dev/null)
names=("$@")
if [ "${#names[@]}" -eq 0 ]; then
    mapfile -t names < <(awk '{ print $3; print $2 }' <<<"$goals" | awk '!seen[$0]++')
fi
count() { # filter iterations -> instructions of the whole run
    TALVEN_BENCH_ITERATIONS=$2 valgrind --tool=callgrind --callgrind-out-file="$work/out" \
        "$program" --benchmark_filter="^$1(/iterations:[0-9]+)?\$" >/dev/null 2>&1
    callgrind_annotate "$work/out" | awk '/PROGRAM TOTALS/ { gsub(",", "", $1); print $1 }'
}
declare -A per
baseline=
for name in "${names[@]}"; do
    once=$(count "$name" "$n")
    twice=$(count "$name" $((2 * n)))
    per[$name]=$(((twice - once) / n))
    if [ -z "$baseline" ]; then
        baseline=${per[$name]}
        printf '%-30s %12d instructions per iteration\n' "$name" "${per[$name]}"
    else
        printf '%-30s %12d instructions per iteration, ratio %.2f\n' "$name" "${per[$name]}" \
            "$(echo "${per[$name]} / $baseline" | bc -l)"
    fi
done
while read -r goal measured base target; do
    [ -n "$goal" ] || continue
    if [ -n "${per[$measured]:-}" ] && [ -n "${per[$base]:-}" ] && [ "${per[$base]}" -gt 0 ]; then
        ratio=$(echo "${per[$measured]} / ${per[$base]}" | bc -l)
        verdict=$(echo "$ratio <= $target" | bc -l)
        printf 'goal %s: %.2fx (target %.2fx) %s\n' "$goal" "$ratio" "$target" \
            "$([ "$verdict" = 1 ] && echo met || echo missed)"
    fi
done <<<"$goals"
