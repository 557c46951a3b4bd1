#!/usr/bin/env bash
# The sample host as the user who runs the tests (never root in CI), on a virtual X server:
# a red stroke, Alt+S, Alt+X, and the editor opened again for the same admission must show the
# stroke, with no message at either opening; a Save after the database file was replaced under
# the open editor stores into the new file. Nothing may be written outside the user's private
# folders, and the files with patient data are the user's alone.
#   tests/e2e/demo_reopen.sh DEMO_PROGRAM
# Exits 77 (skipped) where Xvfb, xdotool or ImageMagick are missing.
set -uo pipefail
demo=$1
. "$(dirname "$0")/x_session.sh"

require_tools Xvfb xdotool import convert
start_x
before_root=$(ls -A /)

# The visible windows of the sample host: the editor alone, or the editor and a message.
host_windows() { xdotool search --onlyvisible --pid "$demo_pid" 2>/dev/null | wc -l; }
red_stroke() {
    screenshot "$work/shot.png" || return 1
    [ "$(pixels_matching "$work/shot.png" '#FF0000' $((X + 114)) $((Y + 467)) 180 11)" -gt 300 ]
}

open_editor --department ER
[ "$(host_windows)" -eq 1 ] || fail "a message came with the first opening"
xdotool key alt+r
xdotool mousemove $((X + 104)) $((Y + 472)) mousedown 1
for step in $(seq 1 20); do
    xdotool mousemove $((X + 104 + step * 10)) $((Y + 472))
done
xdotool mouseup 1
wait_until red_stroke || fail "the stroke is not on the screen"
xdotool key alt+s
# Once saved, Exit has nothing to ask and closes the window at once.
xdotool key alt+x
wait_for_host_exit "Alt+S, Alt+X"

open_editor --department ER
wait_until red_stroke || fail "the stored stroke is not shown at the second opening"
[ "$(host_windows)" -eq 1 ] || fail "a message came with the second opening"

# The database file replaced under the open editor (restored from a copy, as an engineer would):
# the next Save opens the new file and stores the drawing in it, so Exit closes at once.
stored_image() {
    python3 -c 'import sqlite3, sys, hashlib
row = sqlite3.connect(sys.argv[1]).execute("SELECT PatImage FROM tbpatientimage WHERE FileName = ?", ("ER_frontback",)).fetchone()
print(hashlib.sha1(row[0]).hexdigest() if row and row[0] else "none")' "$work/db/patient_data.sqlite"
}
before_replacing=$(stored_image)
cp "$work/db/patient_data.sqlite" "$work/db/restored.sqlite"
mv "$work/db/restored.sqlite" "$work/db/patient_data.sqlite"
xdotool mousemove $((X + 104)) $((Y + 300)) mousedown 1
for step in $(seq 1 20); do
    xdotool mousemove $((X + 104 + step * 10)) $((Y + 300))
done
xdotool mouseup 1
xdotool key alt+s
xdotool key alt+x
wait_for_host_exit "Save and Exit after the database file was replaced"
[ "$(stored_image)" != "$before_replacing" ] ||
    fail "the drawing is not stored in the replaced database file"

[ "$(ls -A /)" = "$before_root" ] || fail "something new in /: $(ls -A /)"
mode() { stat -c %a "$1"; }
for file in "$work"/db/*.sqlite; do
    [ "$(mode "$file")" = 600 ] || fail "$file has mode $(mode "$file")"
done
[ "$(mode "$work/db")" = 700 ] || fail "the database folder has mode $(mode "$work/db")"
drive="$XDG_DATA_HOME/prjTalvenDLL/drive"
for folder in "$drive" "$drive/temp"; do
    [ "$(mode "$folder")" = 700 ] || fail "$folder has mode $(mode "$folder")"
done
scratch=$(find "$drive" -type f | wc -l)
[ "$scratch" -gt 0 ] || fail "no scratch file of the save"
others=$(find "$drive" -type f ! -perm 600 | wc -l)
[ "$others" -eq 0 ] || fail "scratch files readable by others: $(find "$drive" -type f ! -perm 600)"
echo "stored, shown again, no message; $scratch scratch files, all mode 600; PASSED"
