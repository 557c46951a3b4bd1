#!/usr/bin/env bash
# The sample host printing into PDF files, on a virtual X server, driven by real X events: a red
# stroke on the front and back views, then "Print Front and Back Views Only". The page is read
# back with poppler's tools: the header with the demo patient's details from the database at
# their places, the picture embedded once at its own size with the stroke in its box, and the
# employee's name. Then "Save Print & Close" prints the page again and the host ends.
#   tests/e2e/demo_print_to_pdf.sh DEMO_PROGRAM
# Exits 77 (skipped) where Xvfb, xdotool, ImageMagick or poppler-utils are missing.
set -uo pipefail
demo=$1

for tool in Xvfb xdotool convert pdftotext pdfimages pdftoppm; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIPPED: $tool is not installed (install xvfb, xdotool, imagemagick, poppler-utils)"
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
# Letter paper, whatever this machine's default.
export PAPERSIZE=letter
pdfs="$work/pdf"

"$demo" --data "$work/db" --department ER --print-to "$pdfs" >"$work/demo.log" 2>&1 &
demo_pid=$!
window=$(timeout 60 xdotool search --sync --name '^Anatomical Diagram$' | head -1)
[ -n "$window" ] || fail "the editor window did not appear"
timeout 10 xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$window")"
cx=$((X + 4)) # the front canvas starts 4, 72 pixels into the window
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

# "Print Front and Back Views Only": 8280, 570 twips, 2505 x 345, so its middle is at 635, 49.
xdotool mousemove $((X + 635)) $((Y + 49)) click 1
page="$pdfs/report-0001.pdf"
for _ in $(seq 100); do
    [ -s "$page" ] && break
    sleep 0.1
done
[ -s "$page" ] || fail "no page was printed into $pdfs"
sleep 0.5

pdfinfo "$page" | grep -q 'Page size: *612 x 792' || fail "not on Letter paper: $(pdfinfo "$page")"
words=$(pdftotext -bbox "$page" -)
# The x of a word's left edge, in twips (20 a point), and its text's top.
left_of() { echo "$words" | grep -m1 ">$1</word>" | sed -E 's/.*xMin="([0-9.]+)".*/\1/' |
    awk '{ printf "%d", $1 * 20 + 0.5 }'; }
top_of() { echo "$words" | grep -m1 ">$1</word>" | sed -E 's/.*yMin="([0-9.]+)".*/\1/' |
    awk '{ printf "%d", $1 * 20 + 0.5 }'; }
near() { [ -n "$1" ] && [ $(($1 - $2)) -le "$3" ] && [ $(($2 - $1)) -le "$3" ]; }
text=$(pdftotext -layout "$page" -)
for expected in "VELDRA MEDICAL CENTER" "MEDICAL EXAMINATION REPORT" "DELA ROSA, MARCO SANTOS" \
    "12 Mabini St. Brgy. San Isidro, Casmere, Del Varo" "Contusion, left shoulder" \
    "120/80" "HR: 88" "RR: 18" "ANATOMICAL DIAGRAM" "PREPARED BY:" "DR. ELENA MARSH"; do
    echo "$text" | grep -qF "$expected" || fail "the page does not show \"$expected\""
done
near "$(left_of NAME:)" 500 3 || fail "NAME: is not at X 500 ($(left_of NAME:))"
near "$(top_of NAME:)" 2100 20 || fail "NAME: is not at Y 2100 ($(top_of NAME:))"
near "$(left_of BP:)" 9000 3 || fail "BP: is not at X 9000 ($(left_of BP:))"
near "$(left_of PREPARED)" 4000 3 || fail "PREPARED BY: is not at X 4000"
near "$(top_of PREPARED)" 14500 20 || fail "PREPARED BY: is not at Y 14500"
near "$(left_of DR.)" 8000 3 || fail "the employee's name is not at X 8000"
[ "$(top_of NAME:)" -lt "$(top_of BP:)" ] || fail "BP: is not on the line below NAME:"

images=$(pdfimages -list "$page" | tail -n +3)
[ "$(echo "$images" | wc -l)" -eq 1 ] || fail "the picture is not embedded once: $images"
echo "$images" | grep -qE 'image +1000 +752 +rgb .* image ' ||
    fail "the picture is not embedded at its own size, losslessly: $images"

# At 72 dpi a twip is 1/20 pixel: the stroke (canvas 100..300, 400 of 1000 x 752) lands at
# 60..180, 476 in the box 0, 210 to 600, 710.
pdftoppm -r 72 -png -singlefile "$page" "$work/page"
red() { convert "$work/page.png" -crop "${3}x${4}+${1}+${2}" +repage txt:- |
    grep -c -E '#(F[0-9A-F]|E[0-9A-F])[0-3][0-9A-F][0-3][0-9A-F]' || true; }
stroke=$(red 62 470 116 12)
elsewhere=$(red 300 250 250 150)
echo "page red pixels: stroke $stroke, elsewhere $elsewhere"
[ "$stroke" -gt 60 ] || fail "the stroke is not in the picture's box ($stroke red pixels)"
[ "$elsewhere" -eq 0 ] || fail "red where nothing was drawn ($elsewhere pixels)"

# "Save Print & Close": 10770, 60 twips, 2265 x 525: the page again, then the host ends.
xdotool mousemove $((X + 793)) $((Y + 21)) click 1
for _ in $(seq 300); do
    kill -0 "$demo_pid" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$demo_pid" 2>/dev/null && fail "the editor did not close after Save Print & Close"
wait "$demo_pid"
status=$?
demo_pid=
[ "$status" -eq 0 ] || fail "the host ended with status $status"
[ -s "$pdfs/report-0002.pdf" ] || fail "Save Print & Close printed no page"
[ ! -e "$pdfs/report-0003.pdf" ] || fail "Save Print & Close printed a side page that is not stored"
echo "PASSED"
