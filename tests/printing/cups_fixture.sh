#!/usr/bin/env bash
# Starts (start) or stops (stop) a private CUPS server for the test run, in the folder given
# (the build tree's): it listens on a socket in that folder only and has one queue, PDF, set as
# its default, which writes each job as a PDF file into PDF/ of the user's home. The server runs
# as the user who runs the tests. As root the queue is a cups-pdf printer; as an ordinary user
# (cups-pdf needs root) it is a raw queue whose backend, private to this server, copies the job's
# PDF there. The socket's path is written to FOLDER/server.txt, which the tests read. Without
# cupsd (or, as root, cups-pdf) nothing is started and the CUPS cases of the tests skip
# themselves, unless TALVEN_REQUIRE_CUPS=1 (CI), which makes that a failure.
set -euo pipefail

action=${1:?start or stop}
folder=$(realpath -m "${2:?folder}")
server_file="$folder/server.txt"
pid_file="$folder/cupsd.pid"

stop_server() {
    if [ -f "$pid_file" ]; then
        pid=$(cat "$pid_file")
        kill -TERM "$pid" 2>/dev/null || true
        for _ in $(seq 1 50); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        rm -f "$pid_file"
    fi
}

case "$action" in
stop)
    stop_server
    rm -f "$server_file"
    exit 0
    ;;
start) ;;
*)
    echo "usage: $0 start|stop FOLDER" >&2
    exit 2
    ;;
esac

rm -f "$server_file"
missing() {
    if [ "${TALVEN_REQUIRE_CUPS:-0}" = 1 ]; then
        echo "$1: this run requires the CUPS server" >&2
        exit 1
    fi
    echo "$1: the CUPS test cases will be SKIPPED"
    exit 0
}
[ -x /usr/sbin/cupsd ] || missing "cupsd (cups) is not installed"
as_root=0
[ "$(id -u)" -eq 0 ] && as_root=1
if [ "$as_root" = 1 ]; then
    [ -x /usr/lib/cups/backend/cups-pdf ] ||
        missing "cups-pdf (printer-driver-cups-pdf) is not installed"
fi

stop_server
rm -rf "$folder/conf" "$folder/spool" "$folder/cache" "$folder/state" "$folder/log" \
    "$folder/bin"
mkdir -p "$folder"/{conf/ppd,spool/tmp,cache,state,log}
server_bin=""
if [ "$as_root" = 0 ]; then
    # The server's programs are the system's, but for a backend of its own.
    mkdir -p "$folder/bin/backend"
    for part in filter daemon cgi-bin notifier monitor; do
        [ -e "/usr/lib/cups/$part" ] && ln -s "/usr/lib/cups/$part" "$folder/bin/$part"
    done
    cat >"$folder/bin/backend/pdfcopy" <<'BACKEND'
#!/bin/sh
# pdfcopy:FOLDER - writes the job's document into FOLDER as job-ID.pdf.
[ $# -eq 0 ] && { echo 'file pdfcopy "Unknown" "Copy into a folder"'; exit 0; }
out=${DEVICE_URI#pdfcopy:}
mkdir -p "$out" || exit 1
if [ $# -ge 6 ]; then cp "$6" "$out/job-$1.pdf.part"; else cat >"$out/job-$1.pdf.part"; fi &&
    mv "$out/job-$1.pdf.part" "$out/job-$1.pdf"
BACKEND
    chmod 755 "$folder/bin/backend/pdfcopy"
    server_bin="ServerBin $folder/bin
SystemGroup $(id -gn)"
fi
socket="$folder/cups.sock"
cat >"$folder/conf/cupsd.conf" <<CONF
Listen $socket
LogLevel warn
WebInterface No
Browsing No
<Location />
  Order allow,deny
  Allow all
</Location>
CONF
cat >"$folder/cups-files.conf" <<CONF
ServerRoot $folder/conf
RequestRoot $folder/spool
TempDir $folder/spool/tmp
CacheDir $folder/cache
StateDir $folder/state
ErrorLog $folder/log/error_log
AccessLog $folder/log/access_log
PageLog $folder/log/page_log
$server_bin
CONF

/usr/sbin/cupsd -f -c "$folder/conf/cupsd.conf" -s "$folder/cups-files.conf" \
    </dev/null >"$folder/log/cupsd.out" 2>&1 &
echo $! >"$pid_file"
export CUPS_SERVER="$socket"
for _ in $(seq 1 100); do
    lpstat -r 2>/dev/null | grep -q 'is running' && break
    sleep 0.05
done
lpstat -r | grep -q 'is running' || {
    echo "the private CUPS server did not start; see $folder/log" >&2
    stop_server
    exit 1
}
if [ "$as_root" = 1 ]; then
    /usr/sbin/lpadmin -p PDF -E -v cups-pdf:/ -m lsb/usr/cups-pdf/CUPS-PDF_opt.ppd 2>/dev/null
else
    # cups-pdf's page sizes and margins, with the job's PDF passed to the backend as it is.
    home=$(getent passwd "$(id -un)" | cut -d: -f6)
    ppd=/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd
    if [ -f "$ppd" ]; then
        sed '/^\*% cupsFilter/a *cupsFilter2: "application/vnd.cups-pdf application/pdf 0 -"' \
            "$ppd" >"$folder/pdfcopy.ppd"
        /usr/sbin/lpadmin -p PDF -E -v "pdfcopy:$home/PDF" -P "$folder/pdfcopy.ppd" 2>/dev/null
    else
        /usr/sbin/lpadmin -p PDF -E -v "pdfcopy:$home/PDF" -m raw 2>/dev/null
    fi
fi
/usr/sbin/lpadmin -d PDF
echo "$socket" >"$server_file"
echo "private CUPS server on $socket, default printer PDF"
