#!/usr/bin/env bash
# Installs what is missing of the named groups of packages.txt:  install-packages.sh run [test]
set -euo pipefail
list="$(dirname "$0")/../packages.txt"

missing=()
for group in "$@"; do
    for package in $(awk -v head="[$group]" '/^\[/ { on = $0 == head; next } on && /^[a-z]/' "$list"); do
        [ "$(dpkg-query -W -f '${db:Status-Status}' "$package" 2>/dev/null)" = installed ] || missing+=("$package")
    done
done
[ ${#missing[@]} -gt 0 ] || exit 0

# One line; the package manager's own are shown only when it fails.
echo "Installing ${#missing[@]} packages: ${missing[*]}"
as_root=(env DEBIAN_FRONTEND=noninteractive)
[ "$(id -u)" -eq 0 ] || as_root=(sudo "${as_root[@]}")
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! { "${as_root[@]}" apt-get update -qq &&
    "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"; } >"$log" 2>&1 </dev/null; then
    cat "$log" >&2
    echo "Could not install ${missing[*]}" >&2
    exit 1
fi
