#!/usr/bin/env bash
# Reads damaged files through the host:  damaged-files.sh HOST SEED ROUNDS [SECONDS]
# Each run must succeed, or end with a message and status 1 or 2. A run that succeeds in silence must give as
# many rows as the other readers find in the file, where they can read it. The files of any other run are kept.
examples=$(realpath "$(dirname "$0")/../../examples")
. "$(dirname "$0")/host-cases.sh"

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

# The number of features that ogrinfo reads from case/t.$1, or nothing where it cannot read them all.
read_features() {
    local listing
    listing=$(ogrinfo -ro -q "case/t.$1" t 2>case/ogrinfo) && [ ! -s case/ogrinfo ] || return 0
    grep -c '^OGRFeature(' <<<"$listing" || true
}

# The number of rows that another reader finds in the case's file, or nothing where it cannot read it.
reference_rows() {
    case $1 in
    sqlite) sqlite3 -readonly case/t.sqlite 'SELECT count(*) FROM t' 2>/dev/null ;;
    sas7bdat) ;;
    # Counted as they are read: the count that a GeoPackage keeps may be what the damage changed.
    gpkg) read_features gpkg ;;
    *) ogrinfo -ro -so case/t.shp t 2>/dev/null | sed -n 's/^Feature Count: //p' ;;
    esac
}

# The records of a CSV file after its header (none without rows): a line ends one where the quotes so far
# are balanced.
printed_rows() {
    awk '{ quotes += gsub(/"/, "&") } quotes % 2 == 0 { ++records } END { print (records > 1 ? records - 1 : 0) }' "$1"
}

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

compared=0
for ((round = 0; round <= rounds && SECONDS < seconds; ++round)); do
    for kind in shp shx dbf gpkg sqlite sas7bdat; do
        cp -r sound case
        echo "<Graph version='3.78'><Actions><${readers[$kind]/ / id=\'1\' }></Actions></Graph>" >case/graph.xml
        # Round 0 shows that the sound files are read.
        ((round == 0)) || damage "case/t.$kind"
        status=0
        timeout -s KILL 60 "$host" run case/graph.xml --print 1 >case/rows 2>case/log || status=$?
        wrong=
        if ((status == 0)) && [ ! -s case/log ] && expected=$(reference_rows "$kind") && [ -n "$expected" ]; then
            ((++compared))
            got=$(printed_rows case/rows)
            ((got == expected)) || wrong="$got rows where the file has $expected"
        fi
        judge "$kind" "$wrong"
    done
done
summary files "$compared compared with another reader"
