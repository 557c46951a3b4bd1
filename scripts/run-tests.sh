#!/usr/bin/env bash
# Builds everything and runs the test suites (offscreen, no display needed).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
build=${TALVEN_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build"

source scripts/test-environment.sh
cd "$build"
ctest --output-on-failure --timeout 600
