#!/usr/bin/env bash
# Builds everything and runs the test suites (offscreen, no display needed).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
build=${TALVEN_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build"

export QT_QPA_PLATFORM=offscreen
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    export XDG_RUNTIME_DIR="$(mktemp -d)"
    chmod 700 "$XDG_RUNTIME_DIR"
fi
# Registration and scratch files of the tests go to a throw-away home.
export XDG_DATA_HOME="$(mktemp -d)"
export XDG_CONFIG_HOME="$(mktemp -d)"
cd "$build"
ctest --output-on-failure --timeout 600
