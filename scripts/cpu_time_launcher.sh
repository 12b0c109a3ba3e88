#!/usr/bin/env bash
# Compiler launcher that records the CPU time of each compile, for measuring compile work on a
# busy machine (wall times in .ninja_log grow with the load; CPU times hardly do).
# Usage: configure with -DCMAKE_CXX_COMPILER_LAUNCHER=/path/scripts/cpu_time_launcher.sh (and
# the same for C), FP_CPU_LOG=/path/log in the build's environment; then
# scripts/compile_times.py BUILD_DIR --cpu-log /path/log.
set -u
log=${FP_CPU_LOG:-/dev/null}
out=
prev=
for a in "$@"; do
    [ "$prev" = "-o" ] && out=$a
    prev=$a
done
tmp=$(mktemp)
/usr/bin/time -f '%U %S' -o "$tmp" "$@"
rc=$?
read -r user sys < "$tmp" || true
rm -f "$tmp"
printf '%s\t%s\t%s\n' "$user" "$sys" "$out" >> "$log"
exit $rc
