# What the scripts that put damaged inputs through the host share:  . host-cases.sh HOST SEED ROUNDS [SECONDS]
# Each run must succeed, or end with a message and status 1 or 2. The files of any other run are kept.
set -euo pipefail
host=$(realpath "$1") rounds=$3 seconds=${4:-86400}
RANDOM=$2
work=$(mktemp -d)
cd "$work"
# A sanitizer's report must not pass for an orderly failure.
export ASAN_OPTIONS=exitcode=99:detect_leaks=0:allocator_may_return_null=1 UBSAN_OPTIONS=exitcode=99
runs=0 refused=0 faults=0

# Judges the run of case/ that ended with $status in $round (round 0 holds the sound inputs), and keeps its
# files as NAME-ROUND when it is a fault. A second argument says what the run got wrong besides.
judge() {
    ((++runs))
    if ((round > 0 && (status == 1 || status == 2))) && [ -s case/log ]; then
        ((++refused))
    elif ((status != 0)) || [ -n "${2:-}" ]; then
        ((++faults))
        echo "Status $status${2:+, $2}: $work/$1-$round"
        head -n 20 case/log
        cp -r case "$1-$round"
    fi
    rm -r case
}

# Says how the runs went, and leaves nothing behind when none was a fault.
summary() {
    echo "$runs $1: $2, $refused refused, $faults faults"
    ((faults == 0)) && rm -r "$work"
}
