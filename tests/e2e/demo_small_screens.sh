#!/usr/bin/env bash
# The sample host on a screen smaller than its window, under a window manager (openbox), driven
# by real X events: the window with its frame lies inside the work area, its caption names the
# patient and the admission, the canvas scrolls down to its lowest shown row (the feet) and a
# stroke pressed there is drawn, and the two print buttons print by their access keys.
#   tests/e2e/demo_small_screens.sh DEMO_PROGRAM PANEL_PROGRAM SCREEN SCALE PANEL_HEIGHT
# for instance 1366x768 1 40 (a laptop with a panel) or 2560x1440 2 0 (twice the scale).
# Exits 77 (skipped) where Xvfb, openbox, xdotool, xprop, ImageMagick or poppler are missing.
set -uo pipefail
demo=$1
panel=$2
screen=$3
scale=$4
panel_height=$5
. "$(dirname "$0")/x_session.sh"

require_tools Xvfb openbox xdotool xprop xwininfo import convert pdftotext
[ -x "$panel" ] || { echo "SKIPPED: no panel program"; exit 77; }
start_x "$screen"
screen_height=${screen#*x}

(dies_with_script openbox --sm-disable) >"$work/openbox.log" 2>&1 &
wm_running() { xprop -root _NET_WORKAREA 2>/dev/null | grep -q '= 0, 0, '; }
wait_until wm_running || fail "openbox did not start: $(cat "$work/openbox.log")"
work_height=$screen_height
if [ "$panel_height" -gt 0 ]; then
    (dies_with_script "$panel" "$panel_height") >"$work/panel.log" 2>&1 &
    work_height=$((screen_height - panel_height))
    panel_reserved() {
        xprop -root _NET_WORKAREA 2>/dev/null | grep -q "= 0, 0, ${screen%x*}, $work_height"
    }
    wait_until panel_reserved || fail "the panel's strut left the work area at $(xprop -root _NET_WORKAREA)"
fi

export QT_SCALE_FACTOR=$scale
mkdir -p "$work/reports"
open_editor --department ER --print-to "$work/reports"

caption=$(xdotool getwindowname "$window")
echo "caption: $caption"
[[ "$caption" =~ ^"Anatomical Diagram - ".+" - Admission ".+$ ]] ||
    fail "the caption does not name the patient and the admission: $caption"

# The window and its frame inside the work area, once the window manager has framed it.
# (xwininfo: xdotool counts a reparenting window manager's frame twice in the position).
inside() {
    eval "$(xdotool getwindowgeometry --shell "$window")"
    X=$(xwininfo -id "$window" | sed -n 's/.*Absolute upper-left X: *//p')
    Y=$(xwininfo -id "$window" | sed -n 's/.*Absolute upper-left Y: *//p')
    read -r left right top bottom < <(xprop -id "$window" _NET_FRAME_EXTENTS |
        sed -n 's/.*= *\([0-9]*\), *\([0-9]*\), *\([0-9]*\), *\([0-9]*\).*/\1 \2 \3 \4/p')
    [ -n "${bottom:-}" ] && [ $((Y - top)) -ge 0 ] && [ $((Y + HEIGHT + bottom)) -le "$work_height" ]
}
wait_until inside ||
    fail "the window (y $Y, height $HEIGHT, frame ${top:-?}/${bottom:-?}) passes the work area's $work_height rows"
echo "window at $X,$Y, $WIDTH x $HEIGHT pixels, frame top $top bottom $bottom, work area $work_height rows"

# Scrolled to the bottom with the wheel, the canvas's last shown row is the window's last row.
xdotool mousemove $((X + 500 * scale)) $((Y + 300 * scale))
xdotool click --repeat 30 --delay 20 5
xdotool key alt+r
feet_y=$((Y + HEIGHT - 2 * scale))
xdotool mousemove $((X + 604 * scale)) "$feet_y" mousedown 1
for step in $(seq 1 10); do
    xdotool mousemove $((X + (604 + step * 10) * scale)) "$feet_y"
done
xdotool mouseup 1
feet_drawn() {
    screenshot "$work/shot.png" &&
        [ "$(pixels_matching "$work/shot.png" '#FF0000' $((X + 600 * scale)) $((feet_y - 4 * scale)) \
            $((110 * scale)) $((6 * scale)))" -gt $((60 * scale)) ]
}
wait_until feet_drawn || fail "the stroke at the feet is not on the screen"
[ -n "${TALVEN_E2E_SCREENSHOT:-}" ] && cp "$work/shot.png" "$TALVEN_E2E_SCREENSHOT"

# Alt+P prints the front and back views (saving them first), Alt+V the side views.
pages() { find "$work/reports" -name '*.pdf' | wc -l; }
xdotool key alt+p
one_page() { [ "$(pages)" -eq 1 ]; }
wait_until one_page || fail "Alt+P printed no page"
xdotool key alt+l mousemove $((X + 300 * scale)) $((Y + 200 * scale)) mousedown 1 \
    mousemove $((X + 340 * scale)) $((Y + 200 * scale)) mouseup 1
xdotool key alt+v
two_pages() { [ "$(pages)" -eq 2 ]; }
wait_until two_pages || fail "Alt+V printed no page"
for page in "$work"/reports/*.pdf; do
    wait_until pdf_complete "$page" || fail "$page is not complete"
    pdftotext "$page" - | grep -q 'NAME:' || fail "$page is not a report page"
done
xdotool key alt+x
wait_for_host_exit "Alt+X"
echo "fits the work area, feet drawn, caption named, Alt+P and Alt+V printed; PASSED"
