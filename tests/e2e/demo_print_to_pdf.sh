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

. "$(dirname "$0")/x_session.sh"

require_tools Xvfb xdotool convert pdftotext pdfimages pdftoppm pdfinfo
start_x
# Letter paper, whatever this machine's default.
export PAPERSIZE=letter
pdfs="$work/pdf"
open_editor --department ER --print-to "$pdfs"
cx=$((X + 4)) # the front canvas starts 4, 72 pixels into the window
cy=$((Y + 72))

xdotool key alt+r # red, pencil
xdotool mousemove $((cx + 100)) $((cy + 400)) mousedown 1
for step in $(seq 1 20); do
    xdotool mousemove $((cx + 100 + step * 10)) $((cy + 400))
done
xdotool mouseup 1

# "Print Front and Back Views Only": 8280, 570 twips, 2505 x 345, so its middle is at 635, 49.
# The window handles the click after the stroke, so the page shows it.
xdotool mousemove $((X + 635)) $((Y + 49)) click 1
page="$pdfs/report-0001.pdf"
wait_until pdf_complete "$page" || fail "no whole page was printed into $pdfs"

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
wait_for_host_exit "Save Print & Close"
pdf_complete "$pdfs/report-0002.pdf" || fail "Save Print & Close printed no page"
[ ! -e "$pdfs/report-0003.pdf" ] || fail "Save Print & Close printed a side page that is not stored"
echo "PASSED"
