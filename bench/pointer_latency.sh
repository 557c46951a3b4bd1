#!/usr/bin/env bash
# Pointer-event-to-screen latency on a virtual X server, for the sample host's editor window and
# for a minimal scribble window: each sample is a pointer move made with XTest, timed until
# XGetImage reads the drawn segment back from the screen. Prints the median and the 95th
# percentile of each, and the goal of the editor against the scribble window.
#   bench/pointer_latency.sh BUILD [SAMPLES]
set -uo pipefail
build=$1
samples=${2:-300}
demo=$build/demo/talven-demo
. "$(dirname "$0")/../tests/e2e/x_session.sh"
require_tools Xvfb xdotool

start_x
open_editor --department OR
# "OR" with nothing stored opens white canvases. The front canvas starts 4, 72 pixels into the
# window; the pencil is the tool.
editor=$("$build/bench/pointer_latency" $((X + 104)) $((Y + 172)) "$samples") ||
    fail "no latency measured on the editor"
kill -KILL "$demo_pid" 2>/dev/null
wait "$demo_pid" 2>/dev/null
demo_pid=

(dies_with_script "$build/bench/scribble_window") >"$work/scribble.log" 2>&1 &
scribble_pid=$!
scribble=$(timeout "$wait_seconds" xdotool search --sync --onlyvisible --name '^Scribble$' |
    head -1)
[ -n "$scribble" ] || fail "the scribble window did not appear"
eval "$(xdotool getwindowgeometry --shell "$scribble")"
plain=$("$build/bench/pointer_latency" $((X + 100)) $((Y + 100)) "$samples") ||
    fail "no latency measured on the scribble window"
kill "$scribble_pid" 2>/dev/null

echo "editor window:   $editor"
echo "scribble window: $plain"
median() { sed -E 's/.*median ([0-9]+) us.*/\1/' <<<"$1"; }
p95() { sed -E 's/.*p95 ([0-9]+) us.*/\1/' <<<"$1"; }
for what in median p95; do
    ratio=$(echo "$($what "$editor") / $($what "$plain")" | bc -l)
    printf 'goal pointer_latency_%s: %.2fx (target %.2fx) %s\n' "$what" "$ratio" 1.10 \
        "$([ "$(echo "$ratio <= 1.10" | bc -l)" = 1 ] && echo met || echo missed)"
done
