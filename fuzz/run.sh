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
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: run.sh BUILD_DIR SECONDS [TARGET...]}" && pwd)
seconds=${2:?usage: run.sh BUILD_DIR SECONDS [TARGET...]}
shift 2
jobs=${FUZZ_JOBS:-1}

readers="key_file colour_set trap_set ink_table preflight_profile version_description cff2_file
         dynamic_marks coating_record"
all="json_parser_fuzz pdf_open_fuzz content_lexer_fuzz content_page_fuzz mesh_view_fuzz
     screen_catalogue_fuzz path_combine_fuzz prd_file_fuzz editor_settings_fuzz job_ticket_fuzz
     vpdf_records_fuzz $(for r in $readers; do printf '%s_fuzz ' "$r"; done)
     colour_run_fuzz trap_run_fuzz spot_run_fuzz coating_run_fuzz batch_params_fuzz"
targets=${*:-$all}

# The seeds of a target into its corpus folder; also sets dict, extra options and leak checking
# (the host's own targets keep MuPDF's process-wide caches, which the leak check would count).
prepare() {
    local t=$1 out=$2
    dict="" extra="" leaks=0
    mkdir -p "$out"
    case $t in
    json_parser_fuzz) cp -r "$here/base/corpus/." "$out/" ;;
    pdf_open_fuzz) "$here/host/make_corpus.sh" "$out" >/dev/null ;;
    content_lexer_fuzz | content_page_fuzz) cp -r "$here/host/lexer_corpus/." "$out/" ;;
    mesh_view_fuzz) "$here/pdf/make_mesh_view_corpus.py" "$out"; extra="-max_len=4096" ;;
    screen_catalogue_fuzz) cp -r "$here/settings/corpus/." "$out/"; extra="-max_len=8192" ;;
    path_combine_fuzz) "$here/geometry/make_combine_corpus.py" "$out"; extra="-max_len=2048" ;;
    prd_file_fuzz | editor_settings_fuzz | job_ticket_fuzz | vpdf_records_fuzz)
        local kind=${t%_fuzz}
        case $kind in prd_file) kind=prd ;; editor_settings) kind=settings ;;
        job_ticket) kind=ticket ;; vpdf_records) kind=vpdf ;; esac
        "$here/impose_editor/make_corpus.py" "$kind" "$out"
        dict=$here/impose_editor/${t%_fuzz}.dict ;;
    colour_run_fuzz | trap_run_fuzz | spot_run_fuzz | coating_run_fuzz)
        "$here/runs/make_corpus.py" page "$out"
        dict=$here/runs/page.dict extra="-max_len=65536" ;;
    batch_params_fuzz)
        "$here/runs/make_corpus.py" params "$out"
        dict=$here/runs/params.dict extra="-max_len=4096" ;;
    *)
        "$here/readers/make_corpus.py" "${t%_fuzz}" "$out"
        dict=$here/readers/${t%_fuzz}.dict
        leaks=1 ;;
    esac
    [ -f "$dict" ] || dict=""
}

run_one() {
    local t=$1
    local out=$build/fuzz_runs/$t corpus=$build/corpus/$t
    mkdir -p "$out"
    if [ ! -x "$build/$t" ]; then
        echo "$t: not built" >"$out/summary"
        return
    fi
    prepare "$t" "$corpus"
    local start=$SECONDS
    (cd "$out" && ASAN_OPTIONS=detect_leaks=$leaks UBSAN_OPTIONS=halt_on_error=${FUZZ_UBSAN_HALT:-1}:print_stacktrace=1 \
        nice -n 19 "$build/$t" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
        -print_final_stats=1 ${dict:+-dict="$dict"} $extra "$corpus" >"$out/log" 2>&1)
    local rc=$? took=$((SECONDS - start))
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
