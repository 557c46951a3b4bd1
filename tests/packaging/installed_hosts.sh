#!/usr/bin/env bash
# Hosts of the installed packages, run by an ordinary user who never registered anything, on a
# virtual X server of their own:
#   installed_hosts.sh installed   the packages are installed: a C host built with pkg-config and
#                                  the Python example create the editor by its registered name
#                                  and run ShowForm; the user's own registration of another copy
#                                  of the library wins over the machine-wide one
#   installed_hosts.sh removed     the packages are removed: both hosts, on the user's copy of
#                                  the library, are told the class is not registered
# Needs Xvfb and xdotool. The user's copy of the library is extracted from the package in
# PACKAGE_DIR ($2) during the first phase.
set -euo pipefail
phase=$1
packages=${2:-}
examples=/usr/share/doc/libprjtalvendll-dev/examples
state=$HOME/installed-hosts
own_lib=$state/own/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || gcc -dumpmachine)
mkdir -p "$state"
work=$(mktemp -d)
xvfb_pid=
cleanup() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAILED: $*"
    exit 1
}

export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" \
    >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 1 300); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
[ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(head -1 "$work/display")" QT_QPA_PLATFORM=xcb

# Runs a host that opens the editor, waits for its window, closes it with Exit (Alt+X) and
# checks that the host ended well, having said what it says on success ("-" for nothing). The
# host's output is in $work/host.log.
show_and_exit() { # name, success, command...
    local name=$1 success=$2
    shift 2
    "$@" >"$work/host.log" 2>&1 &
    local pid=$! window=
    for _ in $(seq 1 1200); do
        window=$(xdotool search --onlyvisible --pid "$pid" --name "Anatomical Diagram" 2>/dev/null |
            head -1) && [ -n "$window" ] && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    [ -n "$window" ] || { cat "$work/host.log"; fail "$name: no editor window"; }
    xdotool windowfocus "$window"
    for _ in $(seq 1 100); do
        [ "$(xdotool getwindowfocus)" = "$window" ] && break
        sleep 0.1
    done
    xdotool key alt+x
    local status=0
    for _ in $(seq 1 1200); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
        kill "$pid"
        fail "$name: the editor did not close on Alt+X"
    fi
    wait "$pid" || status=$?
    [ "$status" -eq 0 ] || { cat "$work/host.log"; fail "$name: exit status $status"; }
    [ "$success" = - ] || grep -qF "$success" "$work/host.log" ||
        { cat "$work/host.log"; fail "$name did not say $success"; }
    echo "$name: the editor opened and closed on Exit"
}

not_registered() { # name, command...
    local name=$1 status=0
    shift
    "$@" >"$work/host.log" 2>&1 || status=$?
    [ "$status" -eq 2 ] && grep -q "class not registered" "$work/host.log" ||
        { cat "$work/host.log"; fail "$name: exit status $status, not 'class not registered'"; }
    echo "$name: class not registered, as expected"
}

served_by() {
    sed -n 's/^prjTalvenDLL.clsAnatomicalDiagram served by //p' "$work/host.log"
}

case "$phase" in
installed)
    [ ! -e "${XDG_CONFIG_HOME:-$HOME/.config}/talven-com" ] || fail "the user has a registry"
    cp "$examples/python_host.py" "$state/"
    cc -Wall -Wextra -o "$state/c_host" "$examples/c_host.c" \
        $(pkg-config --cflags --libs prjTalvenDLL)
    installed=$(readlink -f "$(pkg-config --variable=libdir prjTalvenDLL)/libprjTalvenDLL.so.1")

    show_and_exit "C host" "ShowForm: 0x00000000" "$state/c_host"
    [ "$(readlink -f "$(served_by)")" = "$installed" ] || fail "C host served by $(served_by)"

    # The sample host makes its demo database, which the Python host then lends the editor.
    show_and_exit "sample host" - talven-demo --data "$state/hospital"
    show_and_exit "Python host" "ShowForm: 0x00000000" python3 "$examples/python_host.py" libprjTalvenDLL.so.1 \
        "Provider=SQLite;Data Source=$state/hospital" --registered
    [ ! -e "${XDG_CONFIG_HOME:-$HOME/.config}/talven-com" ] || fail "a host registered itself"

    # The user's own copy of the library, registered for the user alone, serves the class.
    dpkg-deb -x "$(ls "$packages"/libprjtalvendll1_*.deb)" "$state/own"
    talven-regsvr --user "$own_lib/libprjTalvenDLL.so.1"
    show_and_exit "C host with the user's registration" "ShowForm: 0x00000000" "$state/c_host"
    [ "$(served_by)" = "$own_lib/libprjTalvenDLL.so.1" ] || fail "served by $(served_by)"
    talven-regsvr --user --unregister "$own_lib/libprjTalvenDLL.so.1"
    ;;
removed)
    not_registered "C host" env LD_LIBRARY_PATH="$own_lib" "$state/c_host"
    not_registered "Python host" python3 "$state/python_host.py" "$own_lib/libprjTalvenDLL.so.1" \
        "Provider=SQLite;Data Source=$state/hospital" --registered --no-show
    ;;
*)
    fail "phase installed or removed"
    ;;
esac
