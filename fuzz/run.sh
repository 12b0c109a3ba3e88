#!/usr/bin/env bash
# Runs fuzz targets of a built fuzz tree, each over a freshly made seed corpus, under ASan and
# UBSan, and says per target how long it ran, how many inputs it executed and what it found.
#
# Usage: fuzz/run.sh BUILD_DIR SECONDS [TARGET...]   (no target: all of them)
#   FUZZ_JOBS=N   targets run at a time (default 1), each under nice -n 19
#   FUZZ_UBSAN_HALT=0   undefined behaviour is reported (once per place) and the run goes on
# Corpora go to BUILD_DIR/corpus/TARGET (kept, so later runs go on from what was found), logs
# and findings (crash-*, leak-*, timeout-*, oom-*) to BUILD_DIR/fuzz_runs/TARGET. The exit
# status is 1 when any target found something.
set -uo pipefail
build=$(cd "${1:?usage: run.sh BUILD_DIR SECONDS [TARGET...]}" && pwd)
seconds=${2:?usage: run.sh BUILD_DIR SECONDS [TARGET...]}
shift 2
jobs=${FUZZ_JOBS:-1}

# What the fuzz build says of each target (fuzz/CMakeLists.txt writes it): name, seeds, dictionary,
# options, leak check.
manifest=$build/fuzz_targets.txt
[ -f "$manifest" ] || { echo "no $manifest: not a fuzz build" >&2; exit 2; }
targets=${*:-$(cut -f1 "$manifest")}

# Field N of target T's line.
field() {
    awk -F'\t' -v t="$1" -v n="$2" '$1 == t { print $n }' "$manifest"
}

# The seeds of a target into its corpus folder; sets dict, extra and leaks.
prepare() {
    local t=$1 out=$2 seeds
    seeds=$(field "$t" 2)
    [ -n "$seeds" ] || { echo "$t: not a target of $manifest" >&2; return 1; }
    dict=$(field "$t" 3) extra=$(field "$t" 4) leaks=$(field "$t" 5)
    mkdir -p "$out"
    case $seeds in
    "copy "*) cp -r "${seeds#copy }/." "$out/" ;;
    "make "*) ${seeds#make } "$out" >/dev/null ;;
    esac
}

run_one() {
    local t=$1
    local out=$build/fuzz_runs/$t corpus=$build/corpus/$t
    mkdir -p "$out"
    if [ ! -x "$build/$t" ]; then
        echo "$t: not built" >"$out/summary"
        return
    fi
    prepare "$t" "$corpus" || { echo "$t: no seeds" >"$out/summary"; return; }
    # A temporary folder of the target's own, taken away after: what a target makes there (a
    # ticket's download folder, scratch files) meets no other run and stays behind in none.
    local tmp
    tmp=$(mktemp -d "${TMPDIR:-/tmp}/fuzz-$t.XXXXXX")
    local start=$SECONDS
    (cd "$out" && TMPDIR=$tmp ASAN_OPTIONS=detect_leaks=$leaks UBSAN_OPTIONS=halt_on_error=${FUZZ_UBSAN_HALT:-1}:print_stacktrace=1 \
        nice -n 19 "$build/$t" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
        -print_final_stats=1 ${dict:+-dict="$dict"} ${extra:+$extra} "$corpus" >"$out/log" 2>&1)
    local rc=$? took=$((SECONDS - start))
    rm -rf "$tmp"
    local execs found
    execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$out/log" | grep -o '[0-9]*$' |
            tail -1)
    found=$(cd "$out" && ls crash-* leak-* timeout-* oom-* slow-unit-* 2>/dev/null | tr '\n' ' ')
    local ub
    ub=$(grep -c 'runtime error:' "$out/log")
    [ "$ub" -gt 0 ] && found="$found$ub places of undefined behaviour (see log) "
    [ $rc -eq 0 ] && [ -z "$found" ] && found="nothing"
    [ $rc -ne 0 ] && [ -z "$found" ] && found="exit $rc (see log)"
    echo "$t: ${took} s, ${execs:-?} executions, found: $found" >"$out/summary"
}

running=0
for t in $targets; do
    run_one "$t" &
    running=$((running + 1))
    if [ "$running" -ge "$jobs" ]; then
        wait -n
        running=$((running - 1))
    fi
done
wait
status=0
for t in $targets; do
    cat "$build/fuzz_runs/$t/summary"
    grep -q 'found: nothing$' "$build/fuzz_runs/$t/summary" || status=1
done
exit $status
