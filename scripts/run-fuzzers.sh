#!/usr/bin/env bash
# Builds the fuzz targets (clang's libFuzzer with AddressSanitizer and UndefinedBehaviorSanitizer,
# the component's code instrumented) into build-fuzz and runs each on its corpus for a while.
# Any finding (a crash, a sanitizer report, a broken property, a leak, an input that takes more
# than 10 seconds) fails the run: the fuzzer's report is printed and its input kept in
# build-fuzz/findings/TARGET/ until the target's next run. Keep a finding as a regression case
# by copying it into fuzz/findings/TARGET/ with a NAME.outcome file beside it (fuzz/README.md).
#
#   scripts/run-fuzzers.sh [--seconds N] [--jobs N] [TARGET...]
#
# --seconds: how long each target runs (default 60); --jobs: targets run at once (default: half
# the processors). The corpus each run grows is kept in build-fuzz/corpus/TARGET/ for the next.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=60
jobs=$(( $(nproc) / 2 ))
targets=()
while [ $# -gt 0 ]; do
    case "$1" in
    --seconds) seconds=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    -h | --help) sed -n '2,/^set -euo/{/^#/p}' "$0"; exit 0 ;;
    *) targets+=("$1"); shift ;;
    esac
done
[ "$jobs" -ge 1 ] || jobs=1

scripts/install-deps.sh
build=${TALVEN_FUZZ_BUILD_DIR:-build-fuzz}
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTALVEN_FUZZ=ON -DTALVEN_BUILD_TESTS=OFF -DTALVEN_BUILD_BENCH=OFF -DTALVEN_BUILD_DEMO=OFF \
    >/dev/null
cmake --build "$build" --target fuzzers

if [ "${#targets[@]}" -eq 0 ]; then
    for program in "$build"/fuzz/fuzz_*; do
        [ -x "$program" ] && [ -f "$program" ] && targets+=("${program##*/fuzz_}")
    done
fi

source scripts/test-environment.sh
suppressions="$PWD/scripts/sanitizer-suppressions"
# Not intercepting __tls_get_addr keeps clang 14's leak checker from crashing at exit on a block
# of thread-local memory it takes for an older C library's header.
export ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1:intercept_tls_get_addr=0"
export LSAN_OPTIONS="suppressions=$suppressions/leaks.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$suppressions/undefined.supp"
export QT_QPA_PLATFORM=offscreen

logs="$build/logs"
mkdir -p "$logs"
run_target() {
    local target=$1
    local corpus="$build/corpus/$target" findings="$build/findings/$target"
    # What an earlier run found was reported then: the folder holds this run's findings.
    rm -rf "$findings"
    mkdir -p "$corpus" "$findings"
    # The first folder is the one the fuzzer adds to; seeds and kept findings are read only.
    "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
        -artifact_prefix="$findings/" "$corpus" "fuzz/seeds/$target" "fuzz/findings/$target" \
        >"$logs/$target.log" 2>&1
}

declare -A status
running=()
for target in "${targets[@]}"; do
    [ -x "$build/fuzz/fuzz_$target" ] || { echo "No fuzz target named $target" >&2; exit 2; }
    mkdir -p "fuzz/findings/$target"
    run_target "$target" &
    running+=("$!:$target")
    if [ "${#running[@]}" -ge "$jobs" ]; then
        entry=${running[0]}
        running=("${running[@]:1}")
        rc=0; wait "${entry%%:*}" || rc=$?
        status[${entry#*:}]=$rc
    fi
done
for entry in "${running[@]}"; do
    rc=0; wait "${entry%%:*}" || rc=$?
    status[${entry#*:}]=$rc
done

failed=0
printf '%-18s %8s %10s %8s %8s  %s\n' target runs exec/s cov ft result
for target in "${targets[@]}"; do
    log="$logs/$target.log"
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
    coverage=$(grep -Eo 'cov: [0-9]+ ft: [0-9]+' "$log" | tail -1)
    cov=$(echo "$coverage" | awk '{print $2}')
    ft=$(echo "$coverage" | awk '{print $4}')
    result=ok
    if [ "${status[$target]}" -ne 0 ]; then
        result="FINDING (exit ${status[$target]}), see $log"
        failed=1
    fi
    printf '%-18s %8s %10s %8s %8s  %s\n' "$target" "${runs:-?}" "${speed:-?}" "${cov:-?}" \
        "${ft:-?}" "$result"
done
if [ "$failed" -ne 0 ]; then
    for target in "${targets[@]}"; do
        if [ "${status[$target]}" -ne 0 ]; then
            echo
            echo "=== $target: the fuzzer's report"
            grep -v -E '^#[0-9]+\s+(NEW|REDUCE|pulse|INITED)|^INFO:' "$logs/$target.log" | tail -60
            ls -l "$build/findings/$target"
        fi
    done
    exit 1
fi
