#!/usr/bin/env bash
# server.sh postgresql|mariadb DIRECTORY [FILE_LIMIT]
#
# Makes an empty database server in DIRECTORY, an empty one, and becomes that server. It listens on a
# socket in DIRECTORY only, trusts whoever can enter there, and never waits for the disk.
# With FILE_LIMIT, none of the server's files can grow past that many bytes, as on a disk that is full.
set -euo pipefail
engine=$1
directory=$2
limit=${3:-}
PATH=$PATH:/usr/sbin:$(printf '%s\n' /usr/lib/postgresql/*/bin | sort -V | tail -n 1)
cd "$directory"
chmod 700 .
exec >log 2>&1

# The server ends with the process that started it.
launch=(setpriv --pdeathsig QUIT)
initdb=()
mariadb=()
serve=()
if [[ $limit ]]; then
    # Small WAL segments and small steps of the system tablespace, so that a limit of a few MB leaves room
    # for its own files. Without the signal, a write beyond the limit fails as one on a full disk.
    initdb=(--wal-segsize=1)
    mariadb=(--innodb-log-file-size=4M --innodb-data-file-path=ibdata1:1M:autoextend
        --innodb-autoextend-increment=1)
    serve=(prlimit --fsize="$limit")
    trap '' XFSZ
fi

case $engine in
postgresql)
    if ((EUID == 0)); then # PostgreSQL refuses to run as root
        chown nobody .
        launch+=(--reuid nobody --regid "$(id -g nobody)" --clear-groups)
    fi
    "${launch[@]}" initdb --pgdata data --username tester --auth trust --encoding UTF8 --locale C.UTF-8 --no-sync \
        "${initdb[@]}"
    exec "${launch[@]}" "${serve[@]}" postgres -D data -k "$directory" -p 5432 -c listen_addresses= \
        -c timezone=UTC -c fsync=off -c full_page_writes=off -c synchronous_commit=off -c dynamic_shared_memory_type=mmap
    ;;
mariadb)
    options=(--no-defaults --datadir="$directory/data" --tmpdir="$directory" --innodb-log-file-size=16M
        --innodb-use-native-aio=0 --innodb-flush-log-at-trx-commit=0 --debug-no-sync "${mariadb[@]}")
    ((EUID != 0)) || options+=(--user=root)
    mariadb-install-db "${options[@]}" --auth-root-authentication-method=normal --skip-test-db --skip-name-resolve
    exec "${launch[@]}" "${serve[@]}" mariadbd "${options[@]}" --socket="$directory/socket" --skip-networking \
        --character-set-server=utf8mb4 --max-allowed-packet=64M
    ;;
esac
echo "no such engine: $engine"
exit 2
