#!/usr/bin/env bash
# with-servers.sh COMMAND...
#
# Runs the command beside a private PostgreSQL and a private MariaDB, which live in a temporary directory
# for that long. TEST_POSTGRESQL_DIR and TEST_MARIADB_DIR tell it where their sockets are.
set -euo pipefail

directory=$(mktemp -d /tmp/servers.XXXXXX) # a socket's path must be short
chmod 711 "$directory"
export TEST_POSTGRESQL_DIR=$directory/postgresql TEST_MARIADB_DIR=$directory/mariadb
declare -A server

# The system's drivers, without the log file that Debian has the PostgreSQL one leave for every process.
export ODBCSYSINI=$directory
sed '/^CommLog/d' /etc/odbcinst.ini >"$ODBCSYSINI/odbcinst.ini"

stop() {
    # Nothing of theirs is kept, so neither needs to write anything more.
    { kill -QUIT "${server[postgresql]}" || true; kill -KILL "${server[mariadb]}" || true; wait; } 2>/dev/null
    rm -rf "$directory"
}

for engine in postgresql mariadb; do
    mkdir "$directory/$engine"
    "$(dirname "$0")/server.sh" $engine "$directory/$engine" &
    server[$engine]=$!
done
trap stop EXIT

# await ENGINE LINE: until the server has logged the line.
await() {
    local log=$directory/$1/log
    until grep -qs "$2" "$log"; do
        if ! kill -0 "${server[$1]}" 2>/dev/null || ((SECONDS > 120)); then
            echo "The $1 server did not start:" >&2
            cat "$log" >&2
            exit 1
        fi
        sleep 0.05
    done
}
await postgresql 'ready to accept connections'
await mariadb 'ready for connections'

"$@"
