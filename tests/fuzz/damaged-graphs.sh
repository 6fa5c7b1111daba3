#!/usr/bin/env bash
# Runs graphs whose settings are damaged through the host:  damaged-graphs.sh HOST SEED ROUNDS [SECONDS]
# The graphs of graphs/ make their rows in memory and write nothing. Only the values of their settings and the
# bytes of their SQL change, never a file name, so that no run reaches beyond its own directory. Each run must
# succeed, or end with a message and status 1 or 2. The files of any other run are kept.
graphs=$(realpath "$(dirname "$0")/graphs")
. "$(dirname "$0")/host-cases.sh"
# Bytes, not characters, are damaged.
export LC_ALL=C

# What names the graph's parts or a file stays as it is.
fixed=" id fileName version from to pin "
# Counts of segments that a run draws, which take as long as they are large: these stay below 1000.
counts=" quadrantsegments ncircle "
# Most settings are numbers, which are checked only as far as their type: those are tried most.
numbers=(0 1 -1 2 3 4 5 6 7 8 100 -100 0.5 -0.5 1e-9 1e-320 2147483647 2147483648 -2147483649 4294967295
    9223372036854775807 -9223372036854775809 1e308 -1e308)
texts=(1e999 nan inf -inf '' ' ' x 1x 0x10 '%s' '%n' '%d' '%.99999f' '%.16g%.16g' '%' '%%' '%1000000000g'
    '%*.*g' '%ls' '%.3eé' '%-+#0 20.10Lf' '%.0a' $'\xff')
# Characters that may take the place of one of the SQL's, or of a setting's.
bytes="0123456789-+.,;()' *%eExX/"

# Sets a random setting of the graph in file $1 to another value.
damage_setting() {
    local graph rest names=() i=0 pick before
    graph=$(<"$1") rest=$graph
    while [[ $rest =~ ([A-Za-z0-9]+)=\'([^\']*)\' ]]; do
        [[ $fixed == *" ${BASH_REMATCH[1]} "* ]] || names+=("$i")
        rest=${rest#*"${BASH_REMATCH[0]}"}
        ((++i))
    done
    pick=${names[RANDOM % ${#names[@]}]} rest=$graph before=
    for ((i = 0; i <= pick; ++i)); do
        ((i == 0)) || before+=${BASH_REMATCH[0]}
        [[ $rest =~ ([A-Za-z0-9]+)=\'([^\']*)\' ]]
        before+=${rest%%"${BASH_REMATCH[0]}"*}
        rest=${rest#*"${BASH_REMATCH[0]}"}
    done
    local name=${BASH_REMATCH[1]} value=${BASH_REMATCH[2]}
    local choice=$((RANDOM % 8))
    if ((choice == 0)) && [ -n "$value" ]; then
        local at=$((RANDOM % ${#value}))
        value=${value:0:at}${bytes:RANDOM % ${#bytes}:1}${value:at+1}
    elif ((choice == 1)); then
        value=${texts[RANDOM % ${#texts[@]}]}
    elif [[ $value =~ ^-?[0-9]+$ ]] && ((choice < 6)); then
        # The host refuses what is no 32-bit integer, or no flag, before the action sees it.
        value=$((RANDOM % 11 - 1))
    else
        value=${numbers[RANDOM % ${#numbers[@]}]}
    fi
    [[ $counts != *" $name "* || ! $value =~ ^[0-9]{4,}$ ]] || value=$((RANDOM % 1000))
    printf '%s' "$before$name='$value'$rest" >"$1"
}

# Overwrites, removes or repeats a few bytes of one of the SQL texts in file $1, mostly in its quoted texts
# (the geometries) and its numbers, so that most of the damaged statements still compile.
damage_sql() {
    local graph head body tail places=() quoted=0 i
    graph=$(<"$1")
    [[ $graph == *"<sql>"* ]] || return 0
    head=${graph%%<sql>*}"<sql>" body=${graph#*<sql>} tail="</sql>"${body#*</sql>}
    body=${body%%</sql>*}
    for ((i = 0; i < ${#body}; ++i)); do
        if [ "${body:i:1}" = "'" ]; then
            quoted=$((!quoted))
        elif ((quoted)) || [[ ${body:i:1} == [0-9] ]]; then
            places+=("$i")
        fi
    done
    for ((i = RANDOM % 2; i >= 0; --i)); do
        local at=$((RANDOM % ${#body})) span=$((RANDOM % 12 + 1)) kind=$((RANDOM % 3)) with=$bytes
        if ((RANDOM % 4)); then
            # A quote stays where it is, and so does the text around the place.
            at=${places[RANDOM % ${#places[@]}]} span=$((RANDOM % 3 + 1)) with=${bytes//\'/}
            [[ ${body:at:span} != *"'"* ]] || kind=0
        fi
        case $kind in
        0) body=${body:0:at}${with:RANDOM % ${#with}:1}${body:at+1} ;;
        1) body=${body:0:at}${body:at+span} ;;
        2) body=${body:0:at+span}${body:at} ;;
        esac
    done
    printf '%s' "$head$body$tail" >"$1"
}

for ((round = 0; round <= rounds && SECONDS < seconds; ++round)); do
    for seed in "$graphs"/*.xml; do
        name=${seed##*/} name=${name%.xml}
        mkdir case
        cp "$seed" case/graph.xml
        # Round 0 shows that the sound graphs run.
        if ((round > 0)); then
            for ((i = RANDOM % 2; i >= 0; --i)); do
                if ((RANDOM % 3 == 0)); then damage_sql case/graph.xml; else damage_setting case/graph.xml; fi
            done
        fi
        # The action that ends the graph's chain stands last.
        last=$(grep -o "id='[0-9]*'" case/graph.xml | tail -n 1 | tr -dc 0-9)
        status=0
        (cd case && timeout -s KILL 60 "$host" run graph.xml --print "${last:-1}" --no-writes >rows 2>log) ||
            status=$?
        judge "$name"
    done
done
summary graphs "$((runs - refused - faults)) ran"
