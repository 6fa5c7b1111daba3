#!/usr/bin/env bash
# Installs what is missing, builds, and runs quorvela-host with the given arguments.
# Without any, it runs an example graph and prints its result.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)

{
    "$root/scripts/install-packages.sh" run
    [ -f "$root/build/build.ninja" ] || cmake -S "$root" --preset release --log-level=WARNING
    cmake --build "$root/build" --target quorvela-host
} >&2 </dev/null

[ $# -gt 0 ] || set -- run "$root/examples/gis-territories.xml" --print 6
exec "$root/build/bin/quorvela-host" "$@"
