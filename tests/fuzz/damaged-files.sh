#!/usr/bin/env bash
# Reads damaged files through the host:  damaged-files.sh HOST SEED ROUNDS [SECONDS]
# Each run must succeed, or end with a message and status 1 or 2. The files of any other run are kept.
set -euo pipefail
host=$(realpath "$1") rounds=$3 seconds=${4:-86400}
RANDOM=$2
examples=$(realpath "$(dirname "$0")/../../examples")
work=$(mktemp -d)
cd "$work"
# A sanitizer's report must not pass for an orderly failure.
export ASAN_OPTIONS=exitcode=99:detect_leaks=0:allocator_may_return_null=1 UBSAN_OPTIONS=exitcode=99

mkdir sound
cp "$examples/data/rainfall_2024.sas7bdat" sound/t.sas7bdat
cat >t.csv <<'CSV'
WKT,name
"POLYGON((0 0,4 0,4 4,0 4,0 0),(1 1,1 2,2 2,1 1))",Ghent
"POLYGON((5 5,6 5,6 6,5 5))",Kraków
CSV
# Fixed dates, so that a seed always gives the same files.
export OGR_CURRENT_DATE=2024-01-01T00:00:00.000Z
ogr2ogr -a_srs EPSG:4326 -lco ENCODING=UTF-8 -lco DBF_DATE_LAST_UPDATE=2024-01-01 \
    -oo KEEP_GEOM_COLUMNS=NO sound/t.shp t.csv
ogr2ogr -a_srs EPSG:4326 -oo KEEP_GEOM_COLUMNS=NO sound/t.gpkg t.csv
sqlite3 sound/t.sqlite 'PRAGMA page_size = 512' '.import --csv t.csv t'

shape="loadShape fileName='t.shp' charset='UTF-8'/"
declare -A readers=(
    [shp]=$shape [shx]=$shape [dbf]=$shape
    [gpkg]="loadGeoPkg fileName='t.gpkg' tableName='t'/"
    [sqlite]="readSQLite fileName='t.sqlite'><sql>SELECT * FROM t</sql></readSQLite"
    [sas7bdat]="readSAS fileName='t.sas7bdat'/"
)

# Cuts the file short, or overwrites a few of the bytes that are not padding.
damage() {
    local places values=(0 1 127 128 255 $((RANDOM % 256))) i byte
    mapfile -t places < <(cmp -l "$1" /dev/zero 2>/dev/null | awk '{ print $1 - 1 }')
    if ((RANDOM % 6 == 0)); then
        truncate -s "${places[RANDOM % ${#places[@]}]}" "$1"
        return
    fi
    for ((i = RANDOM % 6; i >= 0; --i)); do
        printf -v byte '\\x%02x' "${values[RANDOM % 6]}"
        local place=$((places[RANDOM % ${#places[@]}] + RANDOM % 4))
        printf "$byte" | dd of="$1" bs=1 seek=$place conv=notrunc status=none
    done
}

runs=0 refused=0 faults=0
for ((round = 0; round <= rounds && SECONDS < seconds; ++round)); do
    for kind in shp shx dbf gpkg sqlite sas7bdat; do
        cp -r sound case
        echo "<Graph version='3.78'><Actions><${readers[$kind]/ / id=\'1\' }></Actions></Graph>" >case/graph.xml
        # Round 0 shows that the sound files are read.
        ((round == 0)) || damage "case/t.$kind"
        status=0
        timeout -s KILL 60 "$host" run case/graph.xml --print 1 >case/rows 2>case/log || status=$?
        ((++runs))
        if ((round > 0 && (status == 1 || status == 2))) && [ -s case/log ]; then
            ((++refused))
        elif ((status != 0)); then
            ((++faults))
            echo "Status $status: $work/$kind-$round"
            head -n 20 case/log
            cp -r case "$kind-$round"
        fi
        rm -r case
    done
done
echo "$runs files: $refused refused, $faults faults"
((faults == 0)) && rm -r "$work"
