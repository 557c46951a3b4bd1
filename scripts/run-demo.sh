#!/usr/bin/env bash
# Builds the component and opens the editor in the sample host for the demo patient of the
# embedded database. Options are passed to the host (see --help). Without a display it runs in
# a virtual X server shown in a web browser (scripts/run-in-browser.sh prints the address).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
build=${TALVEN_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" --target talven-demo

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display: running the sample host in a virtual X server shown in a web browser." >&2
    exec scripts/run-in-browser.sh "$build/demo/talven-demo" "$@"
fi
exec "$build/demo/talven-demo" "$@"
