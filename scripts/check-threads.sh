#!/usr/bin/env bash
# Runs all actions on several threads at once under ThreadSanitizer:  check-threads.sh [processes]
# Each process races anew for the first load of SpatiaLite.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset threads --log-level=WARNING
cmake --build build-threads --target plugin-tests
export TSAN_OPTIONS="suppressions=$PWD/tests/support/threads.supp"
for _ in $(seq "${1:-1}"); do
    build-threads/bin/plugin-tests --gtest_brief=1 --gtest_filter='*SeveralThreads*'
done
