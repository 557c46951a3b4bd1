#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer into build-asan and runs
# the same test suites as scripts/run-tests.sh there. Any memory error, leak or undefined
# behaviour ends the test that met it with a failure.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
build=${TALVEN_SANITIZE_BUILD_DIR:-build-asan}
# The benchmarks measure nothing useful under the sanitizers.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALVEN_SANITIZE=ON \
    -DTALVEN_BUILD_BENCH=OFF
cmake --build "$build"

source scripts/test-environment.sh
suppressions="$PWD/scripts/sanitizer-suppressions"
export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1"
export LSAN_OPTIONS="suppressions=$suppressions/leaks.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$suppressions/undefined.supp"
cd "$build"
ctest --output-on-failure --timeout 900
