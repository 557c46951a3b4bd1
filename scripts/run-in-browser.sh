#!/usr/bin/env bash
# Runs a graphical program in a virtual X server and shows that screen in a web browser: x11vnc
# serves the screen, websockify carries it to noVNC's page, both on loopback only and behind a
# VNC password made for this run. Prints the address to open (the password rides in its
# fragment, which the browser never sends to a server; noVNC's page reads a setting there only
# after "&") and the SSH line for another computer.
# Ends when the program ends, and stops everything it started however it ends.
#   scripts/run-in-browser.sh PROGRAM [ARGUMENTS...]
# TALVEN_BROWSER_PORT: the first web port tried (6080; the next free one up to 99 above it).
set -euo pipefail

novnc=${TALVEN_NOVNC_DIR:-/usr/share/novnc}
if [ "$#" -eq 0 ]; then
    echo "usage: $0 PROGRAM [ARGUMENTS...]" >&2
    exit 2
fi
for tool in Xvfb xauth x11vnc websockify xdotool; do
    command -v "$tool" >/dev/null || {
        echo "$tool is missing: install xvfb, xauth, x11vnc, websockify, xdotool and novnc" >&2
        exit 1
    }
done
[ -f "$novnc/vnc_lite.html" ] || {
    echo "noVNC's page is missing ($novnc/vnc_lite.html): install novnc" >&2
    exit 1
}

# Private to this user (mktemp makes it 0700): the X cookie, the password file and the logs.
session=$(mktemp -d "${TMPDIR:-/tmp}/talven-browser.XXXXXXXX")
pids=()
# Asks everything to end, and kills what has not ended ten seconds later.
cleanup() {
    local pid running until=$((SECONDS + 10))
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    while :; do
        running=()
        for pid in "${pids[@]}"; do
            kill -0 "$pid" 2>/dev/null && running+=("$pid")
        done
        [ "${#running[@]}" -gt 0 ] && [ "$SECONDS" -lt "$until" ] || break
        sleep 0.1
    done
    for pid in "${running[@]}"; do
        kill -KILL "$pid" 2>/dev/null || true
    done
    wait 2>/dev/null || true
    rm -rf "$session"
}
trap cleanup EXIT
# A signal ends the script through exit, so the clean-up runs. Everything runs in the background
# while the script waits, so a signal is acted on at once.
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# Starts the command in the background so that it is killed when the script dies, even by a
# signal it cannot trap; its pid is the last of pids.
start() {
    if command -v setpriv >/dev/null; then
        setpriv --pdeathsig TERM "$@" &
    else
        "$@" &
    fi
    pids+=($!)
}

fail() { # message log
    echo "$1" >&2
    [ -f "$2" ] && sed 's/^/  /' "$2" >&2
    exit 1
}

# Waits up to a minute until the command succeeds.
wait_until() {
    local until=$((SECONDS + 60))
    until "$@"; do
        [ "$SECONDS" -lt "$until" ] || return 1
        sleep 0.1
    done
}

# The virtual X server lets in only clients with its cookie, which only this user can read. The
# server takes every cookie of its file whatever display it is filed under; the clients need it
# filed under the display, which the server picks itself and writes once it accepts clients.
# The cookie goes to xauth on its input, never on a command line.
export XAUTHORITY="$session/Xauthority"
cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
(umask 077 && : >"$XAUTHORITY")
echo "add :0 MIT-MAGIC-COOKIE-1 $cookie" | xauth -q -f "$XAUTHORITY" source -
start Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset -auth "$XAUTHORITY" \
    3>"$session/display" >"$session/xvfb.log" 2>&1
x_pid=${pids[-1]}
x_started() { [ -s "$session/display" ] || ! kill -0 "$x_pid" 2>/dev/null; }
wait_until x_started || true
[ -s "$session/display" ] || fail "the virtual X server did not start:" "$session/xvfb.log"
export DISPLAY=":$(head -1 "$session/display")"
echo "add $DISPLAY MIT-MAGIC-COOKIE-1 $cookie" | xauth -q -f "$XAUTHORITY" source -
unset WAYLAND_DISPLAY

# Eight characters, all a VNC password holds (48 random bits). x11vnc reads it from this user's
# file, deleted once x11vnc listens: it never appears on a command line.
password=$(head -c 6 /dev/urandom | base64 | tr '+/' 'xy')
(umask 077 && printf '%s\n' "$password" >"$session/vnc-password")

# Starts a server on the first free port from FIRST (up to 99 above it): the command, with @PORT@
# in its arguments replaced by the port, writes TEXT into its log once it listens, and ends when
# the port is taken. Sets port, or fails.
serve_on_free_port() { # first text log command...
    local first=$1 text=$2 log=$3 argument pid
    shift 3
    for port in $(seq "$first" $((first + 99))); do
        local command=()
        for argument in "$@"; do
            command+=("${argument//@PORT@/$port}")
        done
        start "${command[@]}" >"$log" 2>&1
        pid=${pids[-1]}
        listening() { grep -q "$text" "$log"; }
        settled() { listening || ! kill -0 "$pid" 2>/dev/null; }
        wait_until settled || true
        if listening && kill -0 "$pid" 2>/dev/null; then
            return
        fi
        kill "$pid" 2>/dev/null || true
    done
    fail "$1 found no free port from $first:" "$log"
}

# x11vnc serves the screen on loopback and prints PORT=... once it accepts viewers. A viewer
# that leaves (a browser tab closed in the middle of a stroke) would leave its mouse buttons
# pressed in the X server, and the next viewer's mere hovering would draw: when a viewer goes,
# its buttons and modifier keys are released, and a stroke in progress ends where it was.
release="xdotool mouseup 1 mouseup 2 mouseup 3 keyup Shift_L Shift_R Control_L Control_R Alt_L Alt_R"
serve_on_free_port 5900 '^PORT=' "$session/x11vnc.out" \
    x11vnc -display "$DISPLAY" -localhost -no6 -rfbport @PORT@ \
    -passwdfile "$session/vnc-password" -forever -shared -noxdamage -gone "$release" \
    -o "$session/x11vnc.log"
vnc_port=$port
rm -f "$session/vnc-password"

# websockify serves noVNC's page and carries its connection to x11vnc. It says "proxying from"
# once it has bound its port.
serve_on_free_port "${TALVEN_BROWSER_PORT:-6080}" 'proxying from' "$session/websockify.log" \
    websockify --web "$novnc" "127.0.0.1:@PORT@" "127.0.0.1:$vnc_port"
web_port=$port

cat <<EOF

The editor is shown in a web browser on this machine. Open:

    http://127.0.0.1:$web_port/vnc_lite.html#&scale=true&password=$password

On another computer, forward the port over SSH first, then open the same address there:

    ssh -N -L $web_port:127.0.0.1:$web_port ${USER:-$(id -un)}@$(hostname)

The session ends when the editor's window closes (Ctrl+C here ends it at once).

EOF

export QT_QPA_PLATFORM=xcb
start "$@"
program_pid=${pids[-1]}
status=0
wait "$program_pid" || status=$?
exit "$status"
