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
# The sanitizers' options and suppressions are the tests' own properties (tests/CMakeLists.txt).
cd "$build"
ctest --output-on-failure --timeout 900
