#!/usr/bin/env bash
# Fuzzes what reads outside text or bytes, under the sanitizers:  fuzz.sh [SECONDS]
# libFuzzer works on one core while damaged files and damaged graphs go through the host on two others, and
# damaged blobs through every GIS action on a fourth.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-300} build=$PWD/build-sanitize
work=$build/fuzz

scripts/install-packages.sh run test fuzz
mkdir -p "$work/corpus"
cmake --preset sanitize --log-level=WARNING

# Only the readers are compiled again, by Clang, to report their coverage.
clang++ -print-file-name="libclang_rt.fuzzer-$(uname -m).a" >"$work/objects.txt"
for source in platform/host/{GraphFile,XMLNode} src/common/{NumberParsers,SqlText,PlainQuery} \
    src/gis/GeometryCells src/sqlwizard/{SelectParser,SqlScanner,Identifiers} src/sqlite/lantiro/Installation; do
    object=$work/${source##*/}.o
    ccache clang++ -std=c++20 -O1 -g1 -fPIC -fsanitize=fuzzer-no-link,address,undefined,float-cast-overflow \
        -fno-sanitize=function,vptr -fno-sanitize-recover=all -Isrc -Iplatform \
        $(pkg-config --cflags Qt5Widgets Qt5Script) -c "$source.cpp" -o "$object"
    echo "$object" >>"$work/objects.txt"
done
rm -f "$build/bin/fuzzer"
cmake --build --preset sanitize --target fuzzer quorvela-host damaged-blobs

for graph in examples/*.xml; do
    { printf 0 && cat "$graph"; } >"$work/corpus/${graph##*/}"
done
tests/fuzz/damaged-files.sh "$build/bin/quorvela-host" "$RANDOM" 1000000 "$seconds" &
files=$!
tests/fuzz/damaged-graphs.sh "$build/bin/quorvela-host" "$RANDOM" 1000000 "$seconds" &
graphs=$!
# A sanitizer's report is a crash: the blobs' processes end with a status of their own otherwise.
ASAN_OPTIONS=detect_leaks=0:allocator_may_return_null=1 \
    "$build/bin/damaged-blobs" "$RANDOM" 1000000 10 "$seconds" &
blobs=$!
status=0
LSAN_OPTIONS=suppressions=$PWD/tests/support/leaks.supp:print_suppressions=0 \
    "$build/bin/fuzzer" -max_total_time="$seconds" -timeout=20 -artifact_prefix="$work/" \
    "$work/corpus" tests/fuzz/seeds || status=$?
wait $files || status=$?
wait $graphs || status=$?
wait $blobs || status=$?
exit $status
