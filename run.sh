#!/usr/bin/env bash
# Builds Folioprep and runs the main job: the colour-matching batch command of the plug-in
# (KRVS_BATCH_CMM_21 with the set "Standard EURO"), headless under fphost, on the sample document
# made by the build; it prints what it converted by kind, the spot colours it kept and where the
# converted file went.
#
# usage: ./run.sh [--view] [--headless] [--debug] [-- FPHOST-ARGS...]
#   --view       open the sample document in fphost with the plug-in instead
#   --headless   with --view: no windows even when a display is available
#   --debug      build without optimisation into build-debug/
#   FPHOST-ARGS  passed to fphost instead (see: ./run.sh -- --help)
# The embedded master-data server (mdserver) runs on 127.0.0.1:${FP_MDS_PORT:-6321} in the
# background while the main job runs, with its data in the user's data folder.
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
cd "$top"

dir=build
cfg=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
host_args=()
custom=0
view=0
while [ $# -gt 0 ]; do
    case "$1" in
        -h|--help) sed -n 2,13p "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
        --view) view=1 ;;
        --headless) host_args+=(--headless) ;;
        --debug) dir=build-debug; cfg=(-DCMAKE_BUILD_TYPE=Debug) ;;
        --) shift; custom=1; host_args+=("$@"); break ;;
        *) echo "unknown option: $1 (see --help)" >&2; exit 2 ;;
    esac
    shift
done

scripts/install_deps.sh
export CCACHE_BASEDIR="$top" CCACHE_NOHASHDIR=1
scripts/configure.sh "$dir" "${cfg[@]}"
cmake --build "$dir" -j "$(nproc)" --target fphost folioprep21 folioprep21_windows fp_sample_pdf mdserver

if [ $custom -eq 0 ] && [ $view -eq 1 ]; then
    host_args+=("$dir/sample/sample.pdf")
    echo "main job: fphost with the Folioprep plug-in on $dir/sample/sample.pdf"
fi
mds_pid=
mds_log=$(mktemp)
"$dir/mdserver/mdserver" --port "${FP_MDS_PORT:-6321}" > "$mds_log" 2>&1 &
mds_pid=$!
stop_mds() {
    if [ -n "$mds_pid" ]; then
        kill "$mds_pid" 2> /dev/null || true
        wait "$mds_pid" 2> /dev/null || true
    fi
    rm -f "$mds_log"
}
trap stop_mds EXIT
# The job runs in the background, in a process group of its own (set -m), so that a signal to
# this script (SIGTERM, Ctrl+C, a closed terminal) reaches the job and every process of it: the
# shell would otherwise die alone and leave fphost running.
status=0
set -m
if [ $custom -eq 0 ] && [ $view -eq 0 ]; then
    scripts/main_job.sh "$dir" &
else
    "$dir/bin/fphost" "${host_args[@]}" &
fi
job_pid=$!
trap 'kill -TERM -- "-$job_pid" 2> /dev/null || true' TERM INT HUP
# wait returns early when a trapped signal arrives: wait again until the job has ended.
while :; do
    status=0
    wait "$job_pid" || status=$?
    kill -0 "$job_pid" 2> /dev/null || break
done
exit $status
