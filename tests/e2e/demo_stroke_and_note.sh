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

for tool in Xvfb xdotool import convert; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIPPED: $tool is not installed (install xvfb, xdotool and imagemagick)"
        exit 77
    fi
done

work=$(mktemp -d)
xvfb_pid=
demo_pid=
cleanup() {
    [ -n "$demo_pid" ] && kill "$demo_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAILED: $*"
    [ -f "$work/demo.log" ] && sed 's/^/  demo: /' "$work/demo.log"
    exit 1
}

# A display of its own: Xvfb picks a free number and writes it to the given descriptor.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
[ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(head -1 "$work/display")"
export QT_QPA_PLATFORM=xcb
export HOME="$work/home" XDG_DATA_HOME="$work/data-home" XDG_CONFIG_HOME="$work/config"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

# Opens the editor in the sample host and waits for its window.
open_editor() {
    "$demo" --data "$work/db" --department ER >"$work/demo.log" 2>&1 &
    demo_pid=$!
    window=$(timeout 60 xdotool search --sync --onlyvisible --name '^Anatomical Diagram$' | head -1)
    [ -n "$window" ] || fail "the editor window did not appear"
    # No window manager: give the window the keyboard directly.
    timeout 10 xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
    sleep 0.5
}

# Red pixels (pure red, as the pen draws them) in a rectangle of the screenshot.
red_pixels() { # x y width height
    convert "$work/shot.png" -crop "${3}x${4}+${1}+${2}" +repage txt:- |
        grep -c -i '#FF0000' || true
}

open_editor
eval "$(xdotool getwindowgeometry --shell "$window")" # X, Y of the window on the screen
# The front canvas starts 4, 72 pixels into the window.
cx=$((X + 4))
cy=$((Y + 72))

xdotool key alt+r # red, pencil
xdotool mousemove $((cx + 100)) $((cy + 400))
sleep 0.2
xdotool mousedown 1
for step in $(seq 1 20); do
    xdotool mousemove $((cx + 100 + step * 10)) $((cy + 400))
done
xdotool mouseup 1
sleep 0.2

xdotool key alt+t alt+8 # text tool, largest text
xdotool mousemove $((cx + 100)) $((cy + 600)) click 1
sleep 0.2
xdotool type --delay 50 'WOUND'
xdotool mousemove $((cx + 600)) $((cy + 700)) click 1 # stamps the note
sleep 0.2
# The views switched by access keys and back, then keys that must press no button (a Space on
# Clear would wipe both marks).
xdotool key alt+l alt+f space Tab space Return
sleep 0.5

import -window root "$work/shot.png" || fail "no screenshot"
[ -n "${TALVEN_E2E_SCREENSHOT:-}" ] && cp "$work/shot.png" "$TALVEN_E2E_SCREENSHOT"
stroke=$(red_pixels $((cx + 110)) $((cy + 395)) 180 11)
note=$(red_pixels $((cx + 100)) $((cy + 598)) 160 40)
elsewhere=$(red_pixels $((cx + 400)) $((cy + 100)) 300 200)
echo "red pixels: stroke $stroke, note $note, elsewhere $elsewhere"
[ "$stroke" -gt 300 ] || fail "the stroke is not on the screen ($stroke red pixels)"
[ "$note" -gt 100 ] || fail "the note is not on the screen ($note red pixels)"
[ "$elsewhere" -eq 0 ] || fail "red where nothing was drawn ($elsewhere pixels)"

if [ -n "$destroy" ]; then
    # The X window destroyed by another client, as a window manager may: ShowForm returns and
    # the host ends by itself.
    "$destroy" "$window" || fail "could not destroy the window"
    for _ in $(seq 300); do
        kill -0 "$demo_pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$demo_pid" 2>/dev/null; then
        fail "the host still waits in ShowForm after its window was destroyed"
    fi
    wait "$demo_pid"
    status=$?
    demo_pid=
    [ "$status" -eq 0 ] || fail "the host ended with status $status"
    echo "window destroyed from outside: ShowForm returned"
fi
echo "PASSED"
