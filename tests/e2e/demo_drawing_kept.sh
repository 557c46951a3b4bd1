#!/usr/bin/env bash
# No drawing lost between the print commands and Exit, on the sample host under a virtual X
# server, driven by real X events:
#  1. A stroke on each view, "Print Front and Back Views Only" (one page), Exit: the question
#     comes, and Yes stores the side view, which the next opening shows.
#  2. A note typed and left being typed, Alt+S, Alt+X: no question, and the next opening shows the
#     note in the stored image.
#  3. A stroke, then a double click on "S&ave Print && Close": each page prints once, the
#     question between them comes once, and the host ends.
#  4. The OR department without names given: what is saved is shown again at the next opening
#     (the default names follow the department).
#   tests/e2e/demo_drawing_kept.sh DEMO_PROGRAM
# Exits 77 (skipped) where Xvfb, xdotool, ImageMagick or poppler-utils are missing.
set -uo pipefail
demo=$1

. "$(dirname "$0")/x_session.sh"

require_tools Xvfb xdotool convert import pdfinfo
start_x
pdfs="$work/pdf"

# The host's windows on the screen other than the editor: its message boxes.
message_box() {
    xdotool search --onlyvisible --pid "$demo_pid" 2>/dev/null | grep -vx "$window" | head -1
}
wait_for_message_box() { # what it is for
    box_up() { box=$(message_box) && [ -n "$box" ]; }
    wait_until box_up || fail "no message box came for $1"
}
# Answers the message box with a key once it has the keyboard.
answer_box() { # key
    focus_window "$box"
    xdotool key "$1"
    box_gone() { ! xdotool search --onlyvisible --pid "$demo_pid" 2>/dev/null | grep -qx "$box"; }
    wait_until box_gone || fail "the message box did not close"
    box=
}
pages() { find "$pdfs" -name 'report-*.pdf' 2>/dev/null | wc -l; }

stroke() { # x y (window pixels of the canvas's corner added)
    xdotool mousemove $((cx + $1)) $((cy + $2)) mousedown 1
    for step in $(seq 1 20); do
        xdotool mousemove $((cx + $1 + step * 10)) $((cy + $2))
    done
    xdotool mouseup 1
}

# Red pixels of a rectangle of the canvas on a new screenshot, once a last dash drawn after
# everything else shows (the window handles its events in order); the dash is at 850, 50.
red_after_dash() { # x y width height
    xdotool key alt+r mousemove $((cx + 850)) $((cy + 50)) mousedown 1 \
        mousemove $((cx + 870)) $((cy + 50)) mouseup 1
    dash_shown() {
        screenshot "$work/shot.png" &&
            [ "$(pixels_matching "$work/shot.png" '#FF0000' $((cx + 845)) $((cy + 45)) 30 12)" -gt 10 ]
    }
    wait_until dash_shown || fail "the window did not draw the last dash"
    pixels_matching "$work/shot.png" '#FF0000' $((cx + $1)) $((cy + $2)) "$3" "$4"
}

# ---- 1. Printing one view, then Exit ----
open_editor --department ER --print-to "$pdfs"
cx=$((X + 4)) # the canvases start 4, 72 pixels into the window
cy=$((Y + 72))
xdotool key alt+r # red, pencil
stroke 100 400
xdotool key alt+l # the side views
stroke 100 300
xdotool key alt+f
# "Print Front and Back Views Only": 8280, 570 twips, 2505 x 345, so its middle is at 635, 49.
xdotool mousemove $((X + 635)) $((Y + 49)) click 1
wait_until pdf_complete "$pdfs/report-0001.pdf" || fail "the front and back page was not printed"
focus_window "$window"
xdotool key alt+x
wait_for_message_box "Exit with the side drawing unsaved"
answer_box Return # Yes
wait_for_host_exit "Exit, Yes"
[ "$(pages)" -eq 1 ] || fail "Exit printed pages"

open_editor --department ER --print-to "$pdfs"
xdotool key alt+l
side=$(red_after_dash 110 295 180 11)
echo "side stroke after Exit, Yes: $side red pixels"
[ "$side" -gt 300 ] || fail "the side drawing was not stored by Exit, Yes ($side red pixels)"

# ---- 2. A note being typed, Alt+S, Alt+X ----
xdotool key alt+f alt+t alt+8
xdotool mousemove $((cx + 100)) $((cy + 600)) click 1
xdotool type --delay 50 'WOUND'
xdotool key alt+s alt+x
wait_for_host_exit "Alt+S, Alt+X with a note being typed"

open_editor --department ER --print-to "$pdfs"
note=$(red_after_dash 100 598 160 40)
echo "note after Alt+S, Alt+X: $note red pixels"
[ "$note" -gt 100 ] || fail "the note typed before Alt+S is not in the stored image ($note)"

# ---- 3. A double click on "S&ave Print && Close" ----
stroke 100 200
before=$(pages)
# "S&ave Print && Close": 10770, 60 twips, 2265 x 525, so its middle is at 793, 21.
xdotool mousemove $((X + 793)) $((Y + 21)) click --repeat 2 --delay 80 1
wait_until pdf_complete "$pdfs/report-$(printf %04d $((before + 1))).pdf" ||
    fail "Save Print & Close printed no front and back page"
wait_for_message_box "the next page"
answer_box Return # OK
wait_for_host_exit "Save Print & Close"
after=$(pages)
echo "pages printed by the double click: $((after - before))"
[ "$after" -eq $((before + 2)) ] || fail "the double click printed $((after - before)) pages, not 2"

# ---- 4. The OR department's default names ----
open_editor --department OR
xdotool key alt+r
stroke 100 500
xdotool key alt+s alt+x
wait_for_host_exit "Alt+S, Alt+X in the OR department"
open_editor --department OR
or_stroke=$(red_after_dash 110 495 180 11)
echo "OR stroke at the next opening: $or_stroke red pixels"
[ "$or_stroke" -gt 300 ] || fail "the OR drawing is not shown again ($or_stroke red pixels)"
echo "PASSED"
