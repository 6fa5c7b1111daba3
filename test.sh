#!/usr/bin/env bash
# Installs what is missing, checks the formatting, and runs every test: in Release, then under
# AddressSanitizer and UndefinedBehaviorSanitizer, each time beside private database servers; last, the
# actions on several threads at once under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-packages.sh run test
scripts/format.sh --check

for preset in release sanitize; do
    cmake --preset "$preset" -DBUILD_TESTING=ON --log-level=WARNING
    cmake --build --preset "$preset"
    scripts/with-servers.sh ctest --preset "$preset" -j "$(nproc)"
done
scripts/check-threads.sh 1
