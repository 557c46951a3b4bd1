#!/usr/bin/env bash
# The real editor window in the sample host, on a virtual X server, driven by real X events:
# a red stroke and a red note, the views switched and keys typed that must press no button, then
# a screenshot whose pixels must show both marks. Then the window's
# X window is destroyed from outside, and the host's ShowForm must return.
#   tests/e2e/demo_stroke_and_note.sh DEMO_PROGRAM [DESTROY_WINDOW_PROGRAM]
# Exits 77 (skipped) where Xvfb, xdotool or ImageMagick are missing.
set -uo pipefail
demo=$1
destroy=${2:-}
. "$(dirname "$0")/x_session.sh"

require_tools Xvfb xdotool import convert
start_x
open_editor --department ER
# The front canvas starts 4, 72 pixels into the window.
cx=$((X + 4))
cy=$((Y + 72))

# Red pixels (pure red, as the pen draws them) in a rectangle of the last screenshot.
red_pixels() { # x y width height
    pixels_matching "$work/shot.png" '#FF0000' "$@"
}
# The marks on the front canvas, and a last dash drawn only to know that every event before it
# was handled, counted on a new screenshot.
look() {
    screenshot "$work/shot.png" || fail "no screenshot"
    stroke=$(red_pixels $((cx + 110)) $((cy + 395)) 180 11)
    note=$(red_pixels $((cx + 100)) $((cy + 598)) 160 40)
    dash=$(red_pixels $((cx + 840)) $((cy + 40)) 40 20)
}
all_shown() { look && [ "$stroke" -gt 300 ] && [ "$note" -gt 100 ] && [ "$dash" -gt 10 ]; }

xdotool key alt+r # red, pencil
xdotool mousemove $((cx + 100)) $((cy + 400)) mousedown 1
for step in $(seq 1 20); do
    xdotool mousemove $((cx + 100 + step * 10)) $((cy + 400))
done
xdotool mouseup 1

xdotool key alt+t alt+8 # text tool, largest text
xdotool mousemove $((cx + 100)) $((cy + 600)) click 1
xdotool type --delay 50 'WOUND'
# A click elsewhere on the canvas stamps the note (the canvas shows 669 of its rows).
xdotool mousemove $((cx + 600)) $((cy + 600)) click 1

# The views switched by access keys and back, then keys that must press no button (a Space on
# Clear would wipe both marks).
xdotool key alt+l alt+f space Tab space Return
# The window takes its events in order: once the dash drawn after the keys shows, it has handled
# them all, and whatever they did is on the screen.
xdotool key alt+d mousemove $((cx + 850)) $((cy + 50)) mousedown 1 \
    mousemove $((cx + 860)) $((cy + 50)) mousemove $((cx + 870)) $((cy + 50)) mouseup 1
wait_until all_shown ||
    fail "the marks are not on the screen (red pixels: stroke $stroke, note $note, dash $dash)"

[ -n "${TALVEN_E2E_SCREENSHOT:-}" ] && cp "$work/shot.png" "$TALVEN_E2E_SCREENSHOT"
elsewhere=$(red_pixels $((cx + 400)) $((cy + 100)) 300 200)
echo "red pixels: stroke $stroke, note $note, dash $dash, elsewhere $elsewhere"
[ "$elsewhere" -eq 0 ] || fail "red where nothing was drawn ($elsewhere pixels)"

if [ -n "$destroy" ]; then
    # The X window destroyed by another client, as a window manager may: ShowForm returns and
    # the host ends by itself.
    "$destroy" "$window" || fail "could not destroy the window"
    wait_for_host_exit "its window was destroyed"
    echo "window destroyed from outside: ShowForm returned"
fi
echo "PASSED"
