#!/usr/bin/env bash
# Builds the benchmarks in Release and prints their table:  bench/run.sh [part of a name]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

{
    "$root/scripts/install-packages.sh" run test
    cmake -S "$root" --preset release -DBUILD_TESTING=ON --log-level=WARNING
    cmake --build "$root/build" --target quorvela-bench
} >&2 </dev/null

exec "$root/scripts/with-servers.sh" "$root/build/bin/quorvela-bench" "$@"
