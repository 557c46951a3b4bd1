#!/usr/bin/env bash
# Pointer-event-to-screen latency on a virtual X server, for the sample host's editor window and
# for a minimal scribble window: each sample is a pointer move made with XTest, timed until
# XGetImage reads the drawn segment back from the screen, the two windows' samples taken in
# turns. Prints the median and the 95th percentile of each, and the goal of the editor against
# the scribble window.
#   bench/pointer_latency.sh BUILD [SAMPLES]
set -uo pipefail
build=$1
samples=${2:-300}
demo=$build/demo/talven-demo
. "$(dirname "$0")/../tests/e2e/x_session.sh"
require_tools Xvfb xdotool

# Both windows are on the screen at once, side by side, and their samples are taken in turns, a
# row of the canvas at a time, so that a change of the machine's load moves both alike.
start_x 3000x1100
open_editor --department OR
# "OR" with nothing stored opens white canvases. The front canvas starts 4, 72 pixels into the
# window; the pencil is the tool.
xdotool windowmove --sync "$window" 0 0
eval "$(xdotool getwindowgeometry --shell "$window")"
editor_x=$((X + 104)) editor_y=$((Y + 172)) editor_right=$((X + WIDTH))

(dies_with_script "$build/bench/scribble_window") >"$work/scribble.log" 2>&1 &
scribble_pid=$!
scribble=$(timeout "$wait_seconds" xdotool search --sync --onlyvisible --name '^Scribble$' |
    head -1)
[ -n "$scribble" ] || fail "the scribble window did not appear"
xdotool windowmove --sync "$scribble" $((editor_right + 40)) 0
eval "$(xdotool getwindowgeometry --shell "$scribble")"
plain_x=$((X + 100)) plain_y=$((Y + 100))

row=30 # samples a row of the canvas holds
rounds=$(((samples + row - 1) / row))
: >"$work/editor.samples"
: >"$work/plain.samples"
for ((round = 0; round < rounds; ++round)); do
    "$build/bench/pointer_latency" "$editor_x" "$editor_y" "$row" $((round * row)) |
        sed -n 's/^sample //p' >>"$work/editor.samples" ||
        fail "no latency measured on the editor"
    "$build/bench/pointer_latency" "$plain_x" "$plain_y" "$row" $((round * row)) |
        sed -n 's/^sample //p' >>"$work/plain.samples" ||
        fail "no latency measured on the scribble window"
done
kill -KILL "$demo_pid" 2>/dev/null
wait "$demo_pid" 2>/dev/null
demo_pid=
kill "$scribble_pid" 2>/dev/null

# The median and the 95th percentile of a file of samples, one a line.
summary() { # file
    sort -n "$1" | awk '{ v[NR] = $1 } END {
        if (NR == 0) exit 1
        p = int(NR * 0.95); if (p >= NR) p = NR - 1
        printf "samples %d median %.0f us p95 %.0f us\n", NR, v[int(NR / 2) + 1], v[p + 1] }'
}
editor=$(summary "$work/editor.samples") || fail "no latency measured on the editor"
plain=$(summary "$work/plain.samples") || fail "no latency measured on the scribble window"

echo "editor window:   $editor"
echo "scribble window: $plain"
median() { sed -E 's/.*median ([0-9]+) us.*/\1/' <<<"$1"; }
p95() { sed -E 's/.*p95 ([0-9]+) us.*/\1/' <<<"$1"; }
for what in median p95; do
    ratio=$(echo "$($what "$editor") / $($what "$plain")" | bc -l)
    printf 'goal pointer_latency_%s: %.2fx (target %.2fx) %s\n' "$what" "$ratio" 1.10 \
        "$([ "$(echo "$ratio <= 1.10" | bc -l)" = 1 ] && echo met || echo missed)"
done
