# A virtual X server of its own for an end-to-end script, a home and data folders of its own,
# and waits on what the script needs to see instead of fixed sleeps. Sourced by the scripts:
#   . "$(dirname "$0")/x_session.sh"
#   require_tools Xvfb xdotool ...   # exits 77 (skipped) where one is missing
#   start_x [WIDTHxHEIGHT]           # DISPLAY, HOME and the XDG folders point into $work
#   open_editor ARGUMENTS...         # the sample host ($demo) up, its window in $window
# Whatever the script started is stopped when it ends, however it ends.

# How long a wait may last before it counts as a failure. Generous: a wait ends as soon as its
# condition holds, and a loaded machine may take many seconds to map a window or write a file.
wait_seconds=${TALVEN_E2E_WAIT_SECONDS:-120}

work=$(mktemp -d)
xvfb_pid=
demo_pid=
cleanup() {
    [ -n "$demo_pid" ] && kill -KILL "$demo_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
# A signal ends the script through exit, so the cleanup above runs.
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# Runs the command so that it is killed when the script dies, even by a signal it cannot trap.
dies_with_script() {
    if command -v setpriv >/dev/null; then
        exec setpriv --pdeathsig KILL "$@"
    fi
    exec "$@"
}

fail() {
    echo "FAILED: $*"
    [ -f "$work/demo.log" ] && sed 's/^/  demo: /' "$work/demo.log"
    exit 1
}

require_tools() {
    for tool in "$@"; do
        if ! command -v "$tool" >/dev/null; then
            echo "SKIPPED: $tool is not installed (install xvfb, xdotool, imagemagick, poppler-utils)"
            exit 77
        fi
    done
}

# Runs the command until it succeeds, or fails once the wait is over.
wait_until() {
    local until=$((SECONDS + wait_seconds))
    until "$@"; do
        [ "$SECONDS" -lt "$until" ] || return 1
        sleep 0.1
    done
}

# Xvfb picks a free display number itself and writes it once it accepts clients. It never resets:
# a reset when its last client goes would refuse the next one for a moment.
start_x() { # [WIDTHxHEIGHT, by default 1280x1024]
    (dies_with_script Xvfb -displayfd 3 -screen 0 "${1:-1280x1024}x24" -nolisten tcp -noreset) \
        3>"$work/display" >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    x_started() { [ -s "$work/display" ] || ! kill -0 "$xvfb_pid" 2>/dev/null; }
    wait_until x_started && [ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
    export DISPLAY=":$(head -1 "$work/display")"
    export QT_QPA_PLATFORM=xcb
    export HOME="$work/home" XDG_DATA_HOME="$work/data-home" XDG_CONFIG_HOME="$work/config"
    export XDG_RUNTIME_DIR="$work/runtime"
    mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
}

# Gives the window the keyboard (there is no window manager to do it) and waits until the server
# says it has it; the window's toolkit learns of it before any key typed after this.
focus_window() { # window
    has_focus() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]; }
    xdotool windowfocus "$1" 2>/dev/null
    wait_until has_focus "$1" || fail "window $1 did not take the keyboard"
}

# Starts the sample host with the given arguments, its own database in $work/db, and waits until
# its window is on the screen, with the keyboard. Sets window, and X, Y: its place on the screen.
open_editor() {
    (dies_with_script "$demo" --data "$work/db" "$@") >"$work/demo.log" 2>&1 &
    demo_pid=$!
    window=$(timeout "$wait_seconds" xdotool search --sync --onlyvisible \
        --name '^Anatomical Diagram( - .*)?$' 2>/dev/null | head -1)
    [ -n "$window" ] || fail "the editor window did not appear"
    eval "$(xdotool getwindowgeometry --shell "$window")"
    focus_window "$window"
}

# Waits until the host has ended by itself and checks that it ended well.
wait_for_host_exit() { # what was done
    host_ended() { ! kill -0 "$demo_pid" 2>/dev/null; }
    wait_until host_ended || fail "the host did not end after $1"
    wait "$demo_pid"
    local status=$?
    demo_pid=
    [ "$status" -eq 0 ] || fail "the host ended with status $status after $1"
}

# A screenshot of the whole screen into the file.
screenshot() { # file
    import -window root "$1" 2>/dev/null
}

# Pixels of a rectangle of a picture file whose colour matches the extended regular expression.
pixels_matching() { # file pattern x y width height
    convert "$1" -crop "${5}x${6}+${3}+${4}" +repage txt:- | grep -c -i -E "$2" || true
}

# A PDF file written to its end: a reader sees it only whole.
pdf_complete() { # file
    [ -s "$1" ] && tail -c 64 "$1" | grep -q '%%EOF' && pdfinfo "$1" >/dev/null 2>&1
}
