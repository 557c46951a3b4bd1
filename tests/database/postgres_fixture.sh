#!/usr/bin/env bash
# Starts (start) or stops (stop) a private PostgreSQL server for the test run, in the folder
# given (the build tree's). The server listens on loopback only, on a free port, with the
# schemas patient_data, station and build_file and their tables (schema_postgres.sql and any
# further *.postgres.sql files next to it). The ODBC connection string is written to
# FOLDER/connection.txt, which the tests read. Without the PostgreSQL binaries or its ODBC
# driver nothing is started and the server cases of the tests skip themselves.
set -euo pipefail

action=${1:?start or stop}
folder=$(realpath -m "${2:?folder}")
here=$(cd "$(dirname "$0")" && pwd)
state="$folder/postgres"
connection_file="$folder/connection.txt"

as_owner() {
    if [ "$(id -u)" -eq 0 ]; then
        runuser -u postgres -- "$@"
    else
        "$@"
    fi
}

bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1 || true)

stop_server() {
    if [ -f "$state/data/postmaster.pid" ] && [ -n "$bindir" ]; then
        as_owner "$bindir/pg_ctl" -D "$state/data" -m fast -w stop >/dev/null || true
    fi
}

start_server() {
    as_owner "$bindir/pg_ctl" -D "$state/data" -l "$state/server.log" -w -t 30 \
        -o "-p $1 -k $state -c listen_addresses=127.0.0.1 -c fsync=off" start >/dev/null
}

case "$action" in
stop)
    stop_server
    rm -f "$connection_file"
    exit 0
    ;;
pause)
    # A server that goes away while clients are connected (tests of a lost server).
    stop_server
    exit 0
    ;;
resume)
    start_server "$(cat "$state/port")"
    exit 0
    ;;
start) ;;
*)
    echo "usage: $0 start|stop|pause|resume FOLDER" >&2
    exit 2
    ;;
esac

rm -f "$connection_file"
missing() {
    if [ "${TALVEN_REQUIRE_POSTGRES:-0}" = 1 ]; then
        echo "$1: this run requires the PostgreSQL server" >&2
        exit 1
    fi
    echo "$1: the PostgreSQL test cases will be SKIPPED"
    exit 0
}
[ -n "$bindir" ] || missing "PostgreSQL binaries not found"
grep -q '^\[PostgreSQL Unicode\]' /etc/odbcinst.ini 2>/dev/null ||
    missing "psqlODBC (odbc-postgresql) is not installed"

stop_server
rm -rf "$state"
mkdir -p "$state"
if [ "$(id -u)" -eq 0 ]; then
    chown postgres "$state"
    # initdb and the server refuse to run as root; the server's user must reach the folder.
    if ! runuser -u postgres -- test -w "$state"; then
        rm -rf "$state"
        state=$(mktemp -d /tmp/talven-postgres.XXXXXX)
        chown postgres "$state"
        ln -sfn "$state" "$folder/postgres"
    fi
fi

as_owner "$bindir/initdb" -D "$state/data" -A trust -U talven -E UTF8 --no-locale \
    >"$state/initdb.log" 2>&1
started=""
for attempt in $(seq 1 20); do
    port=$((20000 + RANDOM % 40000))
    if start_server "$port"; then
        started=yes
        break
    fi
done
if [ -z "$started" ]; then
    echo "the PostgreSQL server did not start; see $state/server.log" >&2
    exit 1
fi

echo "$port" >"$state/port"
psql=("$bindir/psql" -X -q -v ON_ERROR_STOP=1 -h 127.0.0.1 -p "$port" -U talven)
"${psql[@]}" -d postgres -c "CREATE DATABASE hospital"
# The image history as a hospital's DBA installs it, then the fixture's own further scripts.
for script in "$here/schema_postgres.sql" "$here/../../storage/sql/image_history.postgres.sql" \
    "$here"/*.postgres.sql; do
    [ -f "$script" ] && "${psql[@]}" -d hospital -f "$script"
done

printf 'DRIVER={PostgreSQL Unicode};SERVER=127.0.0.1;PORT=%s;DATABASE=hospital;UID=talven;ByteaAsLongVarBinary=1;\n' \
    "$port" >"$connection_file"
echo "PostgreSQL test server on 127.0.0.1:$port ($state)"
