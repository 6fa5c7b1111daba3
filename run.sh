#!/usr/bin/env bash
# Installs what is missing, builds, and runs quorvela-host with the given arguments.
# Without any, it runs an example graph and prints its result.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)

"$root/scripts/install-packages.sh" run >&2 </dev/null
# The build says nothing unless it fails, so that its lines do not mix with what the host logs.
if [ ! -f "$root/build/build.ninja" ]; then
    echo "Building quorvela-host in $root/build, which takes a few minutes the first time" >&2
fi
if ! built=$({
    { [ -f "$root/build/build.ninja" ] || cmake -S "$root" --preset release --log-level=WARNING; } &&
        cmake --build "$root/build" --target quorvela-host
} 2>&1 </dev/null); then
    printf '%s\n' "$built" >&2
    exit 1
fi

[ $# -gt 0 ] || set -- run "$root/examples/gis-territories.xml" --print 6
exec "$root/build/bin/quorvela-host" "$@"
